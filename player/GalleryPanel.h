#pragma once
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"
#include "player/PictureName.h"
#include "player/PopupSlide.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class AudioClip;
class Button;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
class Texture2D;
} // namespace eng

// "My pictures": the thumbnails of the kept pictures (PictureStore) in a grid,
// newest first, scrolled by dragging a finger over it; a tap shows one large
// with "save" and "close". Fades and slides in and out like the settings
// panel. Cells scrolled partly out of the grid are cut at its edges.
class GalleryPanel : public eng::Component {
public:
    static constexpr float kFadeDuration = 0.25f;
    static constexpr float kHiddenOffsetY = 100.0f;
    static constexpr int kColumns = 3;
    static constexpr float kGap = 24.0f; // canvas units between cells

    eng::Ref<eng::CanvasGroup> canvasGroup;
    eng::Ref<eng::RectTransform> rect;     // the box, moved for the slide
    eng::Ref<eng::RectTransform> viewport; // where the cells scroll
    eng::Ref<eng::Text> emptyText;
    eng::Ref<eng::Text> countText;
    eng::Ref<eng::Button> closeButton;
    eng::Ref<eng::GameObject> viewer; // the large view
    eng::Ref<eng::Image> viewerImage;
    eng::Ref<eng::RectTransform> viewerFrame; // the picture is fitted inside it
    eng::Ref<eng::Text> viewerCaption;
    eng::Ref<eng::Text> viewerStatus;
    eng::Ref<eng::Button> saveButton;
    eng::Ref<eng::Button> viewerCloseButton;

    void Show();
    // Refused until the opening fade has finished; closes the large view first.
    void Close();
    bool CanClose() const { return canClose; }

    void Open(size_t index); // the large view of a cell
    void CloseViewer();
    void SaveShown();
    bool IsViewerOpen() const;
    const PictureName* Shown() const { return shownIndex < names.size() ? &names[shownIndex] : nullptr; }

    // Canvas units the grid is scrolled by: 0 shows the newest row at the top.
    float Scroll() const { return scroll; }
    float MaxScroll() const;
    void ScrollBy(float dy);

    size_t CellCount() const { return cells.size(); }
    eng::Button* Cell(size_t index) const;
    const PictureName& CellName(size_t index) const { return names[index]; }
    // Whether the cell's thumbnail has arrived.
    bool CellLoaded(size_t index) const;

    void Awake() override;
    void Update() override;

    // The panel, built inactive under a canvas object, with its controls wired.
    static GalleryPanel* Create(eng::GameObject& canvas, std::shared_ptr<eng::AudioClip> clickClip = nullptr);

private:
    struct CellParts {
        eng::Ref<eng::GameObject> object;
        eng::Ref<eng::RectTransform> frame;
        eng::Ref<eng::RectTransform> pictureRect;
        eng::Ref<eng::Image> picture;
        std::shared_ptr<eng::Sprite> sprite; // its rectangle is cut with the cell
        std::shared_ptr<eng::Texture2D> texture;
    };

    void KillTweens();
    void Rebuild();
    void Layout();
    void FitViewer(const std::shared_ptr<eng::Texture2D>& texture);
    void SetStatus(const std::string& text);

    bool canClose = false;
    PopupSlide slide{kHiddenOffsetY};
    eng::Tween fadeTween;
    eng::Tween moveTween;
    std::shared_ptr<eng::AudioClip> click;

    std::vector<PictureName> names;
    std::vector<CellParts> cells;
    uint64_t builtVersion = ~0ull;
    float scroll = 0.0f;
    eng::Rect laidOut{};
    size_t shownIndex = ~size_t{0};
    uint64_t loadSerial = 0; // a large picture arriving after another was opened is dropped
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
