#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec4.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "player/PictureStore.h"
#include <memory>
#include <vector>

namespace eng {
class GameObject;
class Renderer;
class RenderTexture;
} // namespace eng

// Draws the finished picture of a won level off screen, without the pencil,
// the marks or any interface, and hands it with its thumbnail to the picture
// store. The work is spread over the frames after the win, while the win
// panel animates: the area fills settle, then each frame draws and reads back
// one band of the picture, and the last one makes the thumbnail. Idle, it
// does nothing per frame.
class PictureCapture : public eng::Component {
public:
    static constexpr int kSettleFrames = 2;
    static constexpr int kBands = 4;                 // one drawn and read back per frame
    static constexpr float kMargin = 0.06f;          // of the picture's long side, on every edge
    static constexpr float kMaxAspect = 4.0f / 3.0f; // flatter or taller pictures get paper added

    // The renderers under these objects draw the picture, on `paper`.
    void Begin(int level, const std::vector<eng::GameObject*>& roots, eng::Color paper);
    bool IsBusy() const { return stage != Stage::Idle; }
    int CapturedCount() const { return captured; }
    // The world rectangle (min x, min y, max x, max y) the last picture shows.
    eng::Vec4 LastWorldRect() const { return worldRect; }

    PictureCapture();
    ~PictureCapture() override;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    enum class Stage { Idle, Settling, Drawing };
    bool Prepare();
    bool DrawBand(int band);
    void Finish();
    void Abandon();

    Stage stage = Stage::Idle;
    int waitFrames = 0;
    int nextBand = 0;
    std::unique_ptr<eng::RenderTexture> target;
    std::vector<uint8_t> bandPixels;
    int level = 0;
    int captured = 0;
    eng::Color paper{};
    eng::Vec4 worldRect{};
    std::vector<eng::Ref<eng::GameObject>> roots;
    std::vector<eng::Renderer*> renderers;      // gathered at the win
    std::vector<eng::Ref<eng::Renderer>> drawn; // in draw order; checked each band
    PictureStore::Pixels picture;
};
