#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec4.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Template.h"
#include "engine/tween/Tween.h"
#include "presentation/DrawMode.h"
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace eng {
class AudioSource;
class Camera;
class GameObject;
class InputField;
class SpriteRenderer;
} // namespace eng

class CameraMotion;
class ColorArea;
class CoolEffect;
class LevelCollection;
class LevelController;
class LineMark;
class LoadingController;
class MasterOutline;
class PencilController;
class PictureCapture;
class PlayUIController;
class RatePopup;

// The game controller: loads the level of the player record, runs its play
// sequence, turns touches into tracing and painting, and moves on, replays or
// steps back. One per play scene; everything built from a level is its own
// until the level is cleared.
class Script : public eng::Component {
public:
    // --- tuning of the per-frame step (world units, seconds) ---
    static constexpr float kReleaseDrawSpeed = 15.0f;
    static constexpr float kDrawAcceleration = 300.0f;
    static constexpr float kMaxDrawSpeed = 60.0f;
    static constexpr float kEndMarkDistance = 7.0f;
    static constexpr float kEndMatchRadius = 8.0f;
    static constexpr float kMinFinishLength = 8.0f;
    static constexpr float kFingerGain = 1.25f;
    static constexpr float kSmoothingRate = 10.0f;
    static constexpr float kStillThreshold = 0.1f;
    static constexpr float kDabLength = 0.1f;
    static constexpr float kCameraFitDuration = 0.5f;
    static constexpr float kRatePopupDelay = 1.2f;

    Script();

    // --- editor ---
    eng::Ref<CameraMotion> cameraMotion;
    eng::Ref<eng::Camera> mainCamera;
    std::shared_ptr<eng::Material> dotMaterial;
    std::shared_ptr<eng::Material> colorDrawMaterial;
    std::shared_ptr<eng::Material> textureDrawMaterial;
    std::shared_ptr<eng::Material> decorOutlineMaterial;
    std::shared_ptr<eng::Material> decorSpriteMaterial;
    eng::Ref<PencilController> pencilInstance;
    eng::Ref<CoolEffect> coolEffect;
    std::shared_ptr<const LevelCollection> levelCollection;
    eng::Ref<LevelController> levelInstance;
    eng::Ref<LineMark> startLineMark;
    eng::Ref<LineMark> endLineMark;
    eng::Template masterOutlineTemplate;
    eng::Template colorAreaTemplate;
    eng::Ref<eng::AudioSource> musicSFX;
    eng::Ref<eng::AudioSource> popSFX;
    eng::Ref<PlayUIController> playUIController;
    eng::Ref<RatePopup> ratePopup;
    eng::Ref<eng::Component> skinPopup; // held for the scene only
    eng::Ref<LoadingController> loadingController;
    std::vector<eng::Template> pencilTemplates; // held for the scene only
    eng::Ref<PictureCapture> pictureCapture;    // keeps each won picture

    eng::Ref<eng::InputField> input; // level number entry of the level jump

    // --- state, read only: built by LoadLevel and changed by play ---
    const eng::Ref<MasterOutline>& CurrentMasterOutline() const { return currentMasterOutline; }
    const eng::Ref<ColorArea>& CurrentColorArea() const { return currentColorArea; }
    const std::vector<eng::Ref<MasterOutline>>& MasterOutlineInstances() const { return masterOutlineInstances; }
    const std::vector<eng::Vec4>& MasterOutlineBounds() const { return masterOutlineBounds; }
    const std::vector<eng::Ref<ColorArea>>& ColorAreaInstances() const { return colorAreaInstances; }
    const std::vector<eng::Vec4>& ColorAreaBounds() const { return colorAreaBounds; }
    const std::vector<eng::Ref<ColorArea>>& UnusedColorAreaInstances() const { return unusedColorAreaInstances; }
    const std::vector<eng::Ref<MasterOutline>>& DecorOutlines() const { return decorOutlines; }
    const std::vector<eng::Ref<eng::SpriteRenderer>>& DecorSpriteRenderers() const { return decorSpriteRenderers; }
    DrawMode CurrentDrawMode() const { return drawMode; }
    eng::Vec4 CurrentBound() const { return currentBound; }
    eng::Vec4 PictureBound() const { return pictureBound; }
    bool ShowRate() const { return showRate; }
    bool CanDraw() const { return canDraw; }
    bool OutlineCompleted() const { return outlineCompleted; }
    bool ColorAreaCompleted() const { return colorAreaCompleted; }
    float CurrentLineDrawDistance() const { return currentLineDrawDistance; }
    bool EndMarkShown() const { return endMarkShown; }
    float DrawSpeed() const { return drawSpeed; }
    eng::Vec2 PencilTargetPosition() const { return pencilTargetPosition; }
    int TouchFrameIndex() const { return touchFrameIndex; }
    bool CameraFitInstantly() const { return cameraFitInstantly; }

    int currentMasterOutlineIndex() const { return _currentMasterOutlineIndex; }
    int currentColorAreaIndex() const { return _currentColorAreaIndex; }

    // --- loading and clearing ---
    LevelController* GetLevelInstance();
    void LoadLevel();
    void ClearLevel();

    // --- play sequence ---
    eng::Routine PlaySequence(int startOutlineIndex, int startColorAreaIndex, bool callFromReset);
    eng::Routine ActiveDrawDelayed(float delayed);
    void OnColorChoosen(eng::Color color);
    void OnDrawColorDone();
    void FitCamera(eng::Vec4 bound, bool playState);

    // --- transitions ---
    void NextLevel();
    void ReplayLevel();
    void BackToPreviewStage();
    void HackLevel();

    void Vibrate();
    static void OnServicesReady();

    // Reads a decimal integer with optional surrounding blanks and sign; nothing
    // for anything else, or a value out of 32-bit range.
    static std::optional<int> ParseInt(std::string_view text);
    // The union of two bounds; an empty bound is (F, F, -F, -F).
    static eng::Vec4 EmptyBound();
    static eng::Vec4 Encapsulate(eng::Vec4 bound, eng::Vec2 center, eng::Vec2 size);
    // The world rectangle a sprite renderer's quad covers.
    static eng::Vec4 SpriteBound(const eng::SpriteRenderer& sprite);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // --- state ---
    eng::Ref<MasterOutline> currentMasterOutline;
    eng::Ref<ColorArea> currentColorArea;
    std::vector<eng::Ref<MasterOutline>> masterOutlineInstances;
    std::vector<eng::Vec4> masterOutlineBounds; // (min x, min y, max x, max y)
    std::vector<eng::Ref<ColorArea>> colorAreaInstances;
    std::vector<eng::Vec4> colorAreaBounds; // one per colour spline, decor areas included
    std::vector<eng::Ref<ColorArea>> unusedColorAreaInstances;
    std::vector<eng::Ref<MasterOutline>> decorOutlines;
    std::vector<eng::Ref<eng::SpriteRenderer>> decorSpriteRenderers;
    DrawMode drawMode = DrawMode::Line;
    eng::Vec4 currentBound{};
    eng::Vec4 pictureBound{}; // everything the level draws, decoration included: what the win frames
    float timeFromLevelStart = 0.0f;
    bool showRate = false;
    int shaderId_Color = 0;
    bool canDraw = false;
    bool outlineCompleted = false;
    bool colorAreaCompleted = false;
    float currentLineDrawDistance = 0.0f;
    bool endMarkShown = false;
    bool checkOutlineDrawMatch = false;
    float drawSpeed = 0.0f;
    eng::Vec2 pencilTargetPosition{};
    eng::Vec2 previousTouchPosition{};
    int touchFrameIndex = 0;
    bool cameraFitInstantly = false;
    bool vibrateOnPecilContact = true;
    bool vibrateOnLineCompleted = true;

    void UpdateLineMode();
    void UpdateColorMode();
    void JudgeRelease();
    void PlayLinePraise();
    void PrepareNextAreaTriangles();
    void RatePrompt();
    void LoadNextAfterAd(bool advance);
    eng::Tween FadeMaterialColor(const std::shared_ptr<eng::Material>& material, eng::Color from, eng::Color to,
                                 float duration);
    void SetDecorActive(bool active);
    void CapturePicture();

    void currentMasterOutlineIndex(int value) { _currentMasterOutlineIndex = value; }
    void currentColorAreaIndex(int value) { _currentColorAreaIndex = value; }

    int _currentMasterOutlineIndex = 0;
    int _currentColorAreaIndex = 0;
    // Each colourable area's entry in colorAreaBounds, which decor areas share.
    std::vector<size_t> colorAreaBoundIndices;
    size_t areasPrepared = 0;    // areas of this level looked at by PrepareNextAreaTriangles
    bool touchOnControl = false; // the present colour-mode touch came down on a control
};
