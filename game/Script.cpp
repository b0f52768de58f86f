/*
 * Runs a level from loading to the win: the player traces each outline, paints each colour area
 * and then sees the whole picture. LoadLevel turns the level's splines into outlines and areas and
 * starts PlaySequence, a coroutine that sets up one stage at a time and waits on flags. Update
 * turns touches into pencil movement, with drawMode choosing the handler and canDraw gating it;
 * finger releases and the done button set the flags that let the coroutine go on. Changing level
 * or stepping back stops the running routines first, because a second sequence would share the
 * same indices and flags.
 */
#include "game/Script.h"
#include "area/ColorArea.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "game/PictureCapture.h"
#include "game/PlayUIController.h"
#include "player/RatePopup.h"
#include "game/TouchUtility.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelCollection.h"
#include "game/level/LevelController.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include "outline/LineMark.h"
#include "outline/MasterOutline.h"
#include "player/OptionSettings.h"
#include "player/SerializeEventHandler.h"
#include "player/UserData.h"
#include "player/Vibration.h"
#include "presentation/CameraMotion.h"
#include "presentation/CoolEffect.h"
#include "presentation/LoadingController.h"
#include "presentation/ParticleSystemGroup.h"
#include "presentation/PencilController.h"
#include "services/AdsUtility.h"
#include "services/AppEventTracker.h"
#include "services/RemoteConfigControl.h"
#include "services/Tracker.h"
#include <algorithm>
#include <cctype>
#include <limits>

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// White with zero alpha rather than transparent black, so fading to or from kWhite changes alpha
// alone and the art does not darken on the way.
constexpr Color kWhiteClear{1.0f, 1.0f, 1.0f, 0.0f};
constexpr float kPencilToOutlineDuration = 0.4f;
constexpr float kPencilToAreaDuration = 0.6f;
constexpr float kPencilHideDuration = 0.6f;
constexpr float kDotFadeDuration = 0.6f;
constexpr float kDecorFadeInDuration = 0.4f;
constexpr float kDecorFadeOutDuration = 0.7f;
// Equal to kPencilToAreaDuration, so painting opens as the pencil arrives at the area. Change the
// two together.
constexpr float kDrawEnableDelay = 0.6f;
constexpr float kEndMarkShowDelay = 0.3f;

// A null component counts as inactive, so a scene without a loading controller does not hold
// PlaySequence up.
bool ObjectActive(const eng::Component* c) { return c && c->gameObject().ActiveInHierarchy(); }

// Only one controller lives at a time, so one flag is enough to know whether
// the readiness hook is still subscribed.
bool servicesHookSubscribed = false;

} // namespace

Script::Script() : shaderId_Color(eng::Shader::PropertyToID("_Color")) {}

// --- start-up ---

void Script::Start() {
    UserData::Load(false);
    if (auto* loading = loadingController.Get()) loading->Play();
    if (auto* motion = cameraMotion.Get()) motion->Initialize();
    // The callbacks are wired before LoadLevel runs, so they are in place when the first sequence
    // shows any buttons. They capture this, so they must not be called after the controller is
    // gone.
    if (auto* ui = playUIController.Get()) {
        ui->OnColorChoosen = [this](Color c) { OnColorChoosen(c); };
        ui->OnColorDrawDone = [this] { OnDrawColorDone(); };
        ui->OnNextLevel = [this] { NextLevel(); };
        ui->OnReplayLevel = [this] { ReplayLevel(); };
    }
    if (auto* music = musicSFX.Get()) music->Play();
    LoadLevel();
    if (Tracker::IsReady()) {
        OnServicesReady();
    } else {
        Tracker::Subscribe(&Script::OnServicesReady);
        servicesHookSubscribed = true;
    }
    eng::Application::SetTargetFrameRate(60);
    Vibration::Initialize();
}

void Script::OnDestroy() {
    // A reloaded scene subscribes its own controller; the old one must not run too.
    if (servicesHookSubscribed) {
        Tracker::Unsubscribe(&Script::OnServicesReady);
        servicesHookSubscribed = false;
    }
}

// Runs either straight from Start or later as the Tracker hook, and touches only static state, so
// it needs no controller. Clearing the flag tells OnDestroy that there is nothing left to
// unsubscribe.
void Script::OnServicesReady() {
    servicesHookSubscribed = false;
    if (RemoteConfigControl* remote = RemoteConfigControl::Instance()) remote->Initialize();
    if (UserData::current && UserData::current->session == 1) {
        AppEventTracker::PushEventProperty_Level(1);
        AppEventTracker::PushEventProperty_RemoveAds(false);
    }
}

void Script::Vibrate() {
    if (OptionSettings::vibrateEnabled) Vibration::Pop();
}

// --- loading and clearing ---

Vec4 Script::EmptyBound() {
    // An inverted box, with its minimum above its maximum. The first min and max against it return
    // the other operand, so the first item added sets the box without a special case.
    constexpr float F = std::numeric_limits<float>::max();
    return {F, F, -F, -F};
}

Vec4 Script::Encapsulate(Vec4 bound, Vec2 center, Vec2 size) {
    const Vec2 lo = center - size * 0.5f, hi = center + size * 0.5f;
    return {std::min(bound.x, lo.x), std::min(bound.y, lo.y), std::max(bound.z, hi.x), std::max(bound.w, hi.y)};
}

// Takes the box of the four transformed corners, so rotation and scale are covered. The pivot is a
// fraction of the size: size (2, 4) with pivot (0.5, 0.5) gives a lower corner of (-1, -2). A
// renderer without a sprite returns the inverted empty box, which LoadLevel tests for.
Vec4 Script::SpriteBound(const eng::SpriteRenderer& sprite) {
    Vec4 bound = EmptyBound();
    const eng::Sprite* art = sprite.GetSprite().get();
    if (!art) return bound;
    const Vec2 size = art->Size();
    const Vec2 lo{-art->pivot.x * size.x, -art->pivot.y * size.y};
    const eng::Transform& t = sprite.gameObject().transform;
    for (const Vec2 corner : {lo, lo + Vec2{size.x, 0.0f}, lo + Vec2{0.0f, size.y}, lo + size}) {
        const Vec3 w = t.TransformPoint(Vec3{corner.x, corner.y, 0.0f});
        bound = Encapsulate(bound, Vec2{w.x, w.y}, Vec2{});
    }
    return bound;
}

// Creates a new copy of the current level from its template. Returns nullptr without a collection,
// user data or template, or when the created root has no LevelController; LoadLevel then stops
// before starting a sequence.
LevelController* Script::GetLevelInstance() {
    if (!levelCollection || !UserData::current) return nullptr;
    const eng::Template& level = levelCollection->GetLevelTemplate(UserData::current->level);
    if (!level) {
        eng::Log::Error("No level template for level " + std::to_string(UserData::current->level));
        return nullptr;
    }
    eng::GameObject* root = level.Instantiate();
    return root ? root->GetComponent<LevelController>() : nullptr;
}

void Script::LoadLevel() {
    UserData::Load(false);
    LevelController* level = GetLevelInstance();
    levelInstance.Reset(level);
    if (!level) return;
    Vec4 bound = EmptyBound();
    Vec4 decorBound = EmptyBound();

    for (const auto& splineRef : level->outlineSplines) {
        eng::Spline* spline = splineRef.Get();
        if (!spline) continue;
        spline->RebuildSamples();
        eng::GameObject* object = masterOutlineTemplate.Instantiate();
        auto* outline = object->GetComponent<MasterOutline>();
        const auto* config = spline->gameObject().GetComponent<OutlineConfig>();
        const bool inverse = config && config->inverse;
        const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(*spline, inverse);
        outline->Initialize(curves);
        object->SetActive(false);
        masterOutlineInstances.emplace_back(outline);
        // The bound keeps growing, so each stored entry also covers the outlines before it and the
        // camera widens as the drawing does. Outlines spanning x 0 to 2 and then 3 to 5 store 0 to
        // 2 and 0 to 5. One entry per instance keeps both lists on the same index.
        bound = Encapsulate(bound, outline->Center(), outline->Size());
        masterOutlineBounds.push_back(bound);
    }

    for (const auto& splineRef : level->decorOutlineSplines) {
        eng::Spline* spline = splineRef.Get();
        if (!spline) continue;
        spline->RebuildSamples();
        eng::GameObject* object = masterOutlineTemplate.Instantiate();
        auto* outline = object->GetComponent<MasterOutline>();
        const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(*spline, false);
        outline->Initialize(curves);
        outline->SetLineMaterial(decorOutlineMaterial);
        object->SetActive(false);
        // Decoration is not traced by the player: it is completed here while hidden, and
        // SetDecorActive shows it after the last outline. Its box is kept apart so that it does
        // not widen the camera during play.
        outline->ForceCompleted();
        decorOutlines.emplace_back(outline);
        decorBound = Encapsulate(decorBound, outline->Center(), outline->Size());
    }

    for (const auto& spriteRef : level->decorSpriteRenderers) {
        eng::SpriteRenderer* sprite = spriteRef.Get();
        if (!sprite) continue;
        sprite->SetSharedMaterial(decorSpriteMaterial);
        sprite->gameObject().SetActive(false);
        decorSpriteRenderers.emplace_back(sprite);
        const Vec4 b = SpriteBound(*sprite);
        // Skips the inverted box of a renderer without a sprite, whose centre and size would be
        // meaningless.
        if (b.x <= b.z)
            decorBound =
                Encapsulate(decorBound, Vec2{(b.x + b.z) * 0.5f, (b.y + b.w) * 0.5f}, Vec2{b.z - b.x, b.w - b.y});
    }

    for (const auto& splineRef : level->colorSplines) {
        eng::Spline* spline = splineRef.Get();
        if (!spline) continue;
        spline->RebuildSamples();
        eng::GameObject* object = colorAreaTemplate.Instantiate();
        // Set up hidden, so its triangles wait for a quiet frame or its first showing.
        object->SetActive(false);
        auto* area = object->GetComponent<ColorArea>();
        eng::GameObject& splineObject = spline->gameObject();
        // A spline with child splines makes one area from several point lists, its own first and
        // then one for each child that has a spline.
        if (splineObject.ChildCount() > 0) {
            std::vector<std::vector<Vec2>> psList;
            psList.push_back(GameUtility::GetSampleVector2Positions(*spline, false));
            for (size_t c = 0; c < splineObject.ChildCount(); ++c) {
                auto* child = splineObject.GetChild(c)->GetComponent<eng::Spline>();
                if (!child) continue;
                child->RebuildSamples();
                psList.push_back(GameUtility::GetSampleVector2Positions(*child, false));
            }
            area->Initialize(psList, level->useColorBound);
        } else {
            const std::vector<Vec2> points = GameUtility::GetSampleVector2Positions(*spline, false);
            area->Initialize(points, level->useColorBound);
        }
        if (const auto* data = splineObject.GetComponent<ColorAreaPoints>()) {
            area->startPos = data->startPoint;
            area->SetAreaPoints(data->points);
            area->colorA = data->colorA;
            area->colorB = data->colorB;
            area->colorC = data->colorC;
            // Neighbouring orders lie three layers apart: order 0 gives -100, order 1 gives -97
            // and order 2 gives -94.
            area->SetLayerOrder(data->order * 3 - 100);
            colorAreaInstances.emplace_back(area);
            // colorAreaBounds gets an entry for every area, colorAreaInstances only for those with
            // ColorAreaPoints, so this list maps one to the other. With a used, an unused and a
            // used area the indices are 0 and 2. It must be filled before the bound is pushed
            // below, while size() is still the index of that entry.
            colorAreaBoundIndices.push_back(colorAreaBounds.size());
        } else {
            // Without ColorAreaPoints there is no start point and no colours to offer, so the area
            // is never a painting stage. It is still kept, to be shown, captured and destroyed
            // with the rest.
            area->SetEnabled(false);
            unusedColorAreaInstances.emplace_back(area);
        }
        bound = Encapsulate(bound, area->Center(), area->Size());
        colorAreaBounds.push_back(bound);
    }
    // An empty decorBound is inverted and drops out of the min and max, so a level without
    // decoration keeps its plain bound.
    pictureBound = {std::min(bound.x, decorBound.x), std::min(bound.y, decorBound.y), std::max(bound.z, decorBound.z),
                    std::max(bound.w, decorBound.w)};

    currentMasterOutline = masterOutlineInstances.empty() ? eng::Ref<MasterOutline>() : masterOutlineInstances.front();
    // The first fit of a new level jumps into place instead of gliding over from the last one.
    // FitCamera clears the flag after one use.
    cameraFitInstantly = true;
    StartRoutine(PlaySequence(0, 0, false));
    if (auto* ui = playUIController.Get()) {
        ui->SetLevelIcon(level->icon);
        ui->SetLevel(UserData::current->level);
    }
    // Holds the moment the level started, not an elapsed time; OnDrawColorDone subtracts it from
    // the clock to get the duration.
    timeFromLevelStart = static_cast<float>(GetEngine().time.realtimeSinceStartup);
    AppEventTracker::PushEvent_LevelStatus(UserData::current->level, true, 0.0f);
    // The level number may just have changed: a crash from here on must not lose it.
    SerializeEventHandler::SaveProgress();
}

void Script::ClearLevel() {
    eng::Engine& engine = GetEngine();
    // The level root goes at once, while the objects built from it go through Destroy.
    // LoadNextAfterAd creates the next level straight after this call.
    if (LevelController* level = levelInstance.Get()) engine.DestroyImmediate(&level->gameObject());
    levelInstance.Reset();
    for (auto& outline : masterOutlineInstances)
        if (outline) engine.Destroy(&outline->gameObject());
    masterOutlineInstances.clear();
    for (auto& area : colorAreaInstances)
        if (area) engine.Destroy(&area->gameObject());
    colorAreaInstances.clear();
    for (auto& area : unusedColorAreaInstances)
        if (area) engine.Destroy(&area->gameObject());
    unusedColorAreaInstances.clear();
    for (auto& outline : decorOutlines)
        if (outline) engine.Destroy(&outline->gameObject());
    if (auto* ui = playUIController.Get()) {
        if (auto* group = ui->colorButtonsCanvasGroup.Get()) group->gameObject().SetActive(false);
        // The win's confetti would otherwise rain on into the next level.
        if (auto* confetti = ui->confettiVFX.Get()) confetti->Clear();
    }
    decorOutlines.clear();
    decorSpriteRenderers.clear();
    colorAreaBounds.clear();
    colorAreaBoundIndices.clear();
    masterOutlineBounds.clear();
    // PrepareNextAreaTriangles counts up with this; left as it was, it would pass over areas of
    // the next level.
    areasPrepared = 0;
}

// --- play sequence ---

eng::Tween Script::FadeMaterialColor(const std::shared_ptr<eng::Material>& material, Color from, Color to,
                                     float duration) {
    eng::Material* m = material.get();
    if (!m) return {};
    auto& tweens = eng::TweenSystem::Get();
    // The material pointer is the tween key, so a new fade replaces one still running on that
    // material instead of both writing its colour. The start colour is set at once, before the
    // first tween step.
    tweens.KillAll(m);
    m->SetColor(shaderId_Color, from);
    const int id = shaderId_Color;
    eng::Tween t = tweens.To<Color>([m, id] { return m->GetColor(id); }, [m, id](Color c) { m->SetColor(id, c); }, to,
                                    duration, m);
    // The material outlives nothing of ours, so the tween goes with the controller.
    t.SetLink(this);
    return t;
}

void Script::SetDecorActive(bool active) {
    for (auto& outline : decorOutlines)
        if (outline) outline->gameObject().SetActive(active);
    for (auto& sprite : decorSpriteRenderers)
        if (sprite) sprite->gameObject().SetActive(active);
}

// Plays the stages from the given outline and area on; earlier ones are skipped as they stand.
// With callFromReset each stage reached is wiped first. Outlines come before areas, and a start
// index at or past the outline count skips tracing: with 3 outlines, (3, 1, true) restarts
// painting at the second area.
eng::Routine Script::PlaySequence(int startOutlineIndex, int startColorAreaIndex, bool callFromReset) {
    while (ObjectActive(loadingController.Get())) co_await eng::WaitForFrame{};

    PencilController* pencil = pencilInstance.Get();
    PlayUIController* ui = playUIController.Get();
    const int outlineCount = static_cast<int>(masterOutlineInstances.size());

    // This is a return to the last outline, either from painting or by restarting it. The
    // decoration belongs to the painting stage, so it fades out and is deactivated only when the
    // fade ends.
    if (callFromReset && startOutlineIndex == outlineCount - 1 && startColorAreaIndex == 0) {
        FadeMaterialColor(decorSpriteMaterial, kWhite, kWhiteClear, kDecorFadeOutDuration).OnComplete([this] {
            SetDecorActive(false);
        });
        if (ui) ui->HideColorButtons();
    }
    if (ui) ui->SetColorDrawDoneButtonEnabled(false);
    drawMode = DrawMode::Line;
    if (pencil) pencil->SetMode(DrawMode::Line);
    Color dotGrayColor = dotMaterial ? dotMaterial->GetColor(shaderId_Color) : kWhite;
    // An interrupted fade may have left the shared dot material partly transparent. Forcing alpha
    // to 1 keeps that leftover from becoming the target of the next fade.
    dotGrayColor.a = 1.0f;
    const Color dotGrayColorZeroAlpha = dotGrayColor.WithAlpha(0.0f);
    if (auto* mark = startLineMark.Get()) mark->gameObject().SetActive(false);
    if (auto* mark = endLineMark.Get()) mark->gameObject().SetActive(false);
    for (auto& outline : masterOutlineInstances)
        if (outline) outline->SetDotsVisible(false);
    for (auto& area : colorAreaInstances)
        if (area) area->SetPatternEnabled(false);
    for (auto& area : unusedColorAreaInstances)
        if (area) area->SetPatternEnabled(false);

    for (int i = 0; i < static_cast<int>(masterOutlineInstances.size()); ++i) {
        if (i < startOutlineIndex) continue;
        canDraw = false;
        outlineCompleted = false;
        vibrateOnPecilContact = true;
        vibrateOnLineCompleted = true;
        currentMasterOutlineIndex(i);
        currentMasterOutline = masterOutlineInstances[static_cast<size_t>(i)];
        MasterOutline* outline = currentMasterOutline.Get();
        if (!outline) continue;
        if (callFromReset) outline->ResetState();
        outline->gameObject().SetActive(true);
        if (pencil) {
            pencil->SetColor(Color::Black());
            pencil->SetStartPositionAndRotation(outline->GetStartPosition(), 0.0f, kPencilToOutlineDuration, true);
        }
        canDraw = true;
        outline->SetDotsVisible(true);
        FadeMaterialColor(dotMaterial, dotGrayColorZeroAlpha, dotGrayColor, kDotFadeDuration);
        const Vec2 start = outline->GetStartPosition(), end = outline->GetEndPosition();
        if (auto* mark = startLineMark.Get()) mark->transform().localPosition = Vec3{start.x, start.y, 0.0f};
        if (auto* mark = endLineMark.Get()) mark->transform().localPosition = Vec3{end.x, end.y, 0.0f};
        if (auto* mark = startLineMark.Get()) mark->Show(0.0f);
        if (auto* mark = endLineMark.Get()) mark->Hide(true);
        currentLineDrawDistance = 0.0f;
        endMarkShown = false;
        currentBound = masterOutlineBounds[static_cast<size_t>(currentMasterOutlineIndex())];
        FitCamera(currentBound, true);

        while (currentMasterOutline && !currentMasterOutline->IsCompleted()) co_await eng::WaitForFrame{};
        // The line is complete here, but the finger may still be down. The next wait ends when
        // JudgeRelease sets outlineCompleted, so the following outline does not start under a
        // moving finger.
        if (auto* mark = endLineMark.Get()) mark->Hide(true);
        if (auto* pop = popSFX.Get()) pop->Play();
        while (!outlineCompleted) co_await eng::WaitForFrame{};
        if (MasterOutline* done = currentMasterOutline.Get()) done->SetDotsVisible(true);
    }

    // Moves the index past the last outline, so a restart from the painting stage hands
    // PlaySequence a value that skips all tracing.
    currentMasterOutlineIndex(currentMasterOutlineIndex() + 1);
    if (auto* mark = startLineMark.Get()) mark->Hide(false);
    if (auto* mark = endLineMark.Get()) mark->Hide(true);
    // The fade sets its clear start colour in this same step, so the decoration sprites do not
    // flash at full strength when they become active.
    SetDecorActive(true);
    FadeMaterialColor(decorSpriteMaterial, kWhiteClear, kWhite, kDecorFadeInDuration);
    drawMode = DrawMode::Color;
    for (auto& area : colorAreaInstances)
        if (area) area->gameObject().SetActive(true);
    for (auto& area : unusedColorAreaInstances)
        if (area) area->gameObject().SetActive(true);

    for (int i = 0; i < static_cast<int>(colorAreaInstances.size()); ++i) {
        if (i < startColorAreaIndex) continue;
        // Painting stays closed until a colour is picked: OnColorChoosen starts ActiveDrawDelayed,
        // which sets canDraw again.
        canDraw = false;
        colorAreaCompleted = false;
        currentColorAreaIndex(i);
        currentColorArea = colorAreaInstances[static_cast<size_t>(i)];
        ColorArea* area = currentColorArea.Get();
        if (!area) continue;
        if (callFromReset) area->ResetState();
        area->SetPatternEnabled(true);
        area->SetAsColorDrawMask(true);
        if (pencil) pencil->Hide(kPencilHideDuration);
        currentBound = colorAreaBounds[colorAreaBoundIndices[static_cast<size_t>(currentColorAreaIndex())]];
        FitCamera(currentBound, true);
        if (ui) {
            ui->ShowColorButtons();
            ui->SetColors(area->colorA, area->colorB, area->colorC);
        }

        while (currentColorArea && !currentColorArea->IsCompleted()) co_await eng::WaitForFrame{};
        // A completed area only offers the done button. canDraw stays on, so the player can go on
        // painting until OnDrawColorDone sets colorAreaCompleted.
        if (ui) ui->SetColorDrawDoneButtonEnabled(true);
        while (!colorAreaCompleted) co_await eng::WaitForFrame{};
        if (ColorArea* done = currentColorArea.Get()) done->SetAsColorDrawMask(false);
        canDraw = false;
    }
    currentColorAreaIndex(currentColorAreaIndex() + 1);
}

eng::Routine Script::ActiveDrawDelayed(float delayed) {
    co_await eng::WaitForSeconds(delayed);
    canDraw = true;
    if (auto* pencil = pencilInstance.Get()) pencilTargetPosition = pencil->GetPosition();
}

void Script::OnColorChoosen(Color color) {
    ColorArea* area = currentColorArea.Get();
    if (auto* pencil = pencilInstance.Get()) {
        pencil->SetColor(color);
        if (area) pencil->SetStartPositionAndRotation(area->startPos, 0.0f, kPencilToAreaDuration, false);
        pencil->SetMode(DrawMode::Color);
    }
    // The pattern marks the area while it waits for a colour and goes once one is picked. The
    // colour is written to both draw materials before canDraw opens, so the first stroke already
    // has it.
    if (area) area->SetPatternEnabled(false);
    if (colorDrawMaterial) colorDrawMaterial->SetColor(shaderId_Color, color);
    if (textureDrawMaterial) textureDrawMaterial->SetColor(shaderId_Color, color);
    StartRoutine(ActiveDrawDelayed(kDrawEnableDelay));
}

void Script::OnDrawColorDone() {
    ColorArea* area = currentColorArea.Get();
    // The done button stays touchable through its fade-out; a second press
    // would fill the next area unpainted or report the win twice.
    if (colorAreaCompleted || !area || !area->IsCompleted()) return;
    colorAreaCompleted = true;
    PlayUIController* ui = playUIController.Get();
    if (ui) ui->SetColorDrawDoneButtonEnabled(false);
    area->Fill();
    // With 3 areas, indices 0 and 1 get the effect and perhaps the rating popup, while index 2
    // takes the win branch.
    if (currentColorAreaIndex() < static_cast<int>(colorAreaInstances.size()) - 1) {
        const Vec2 p = area->GetRandomAreaPoint();
        if (auto* effect = coolEffect.Get()) effect->Play(Vec3{p.x, p.y, 0.0f}, false);
        RatePrompt();
    } else {
        Vibrate();
        if (ui) {
            ui->HidePlay();
            ui->ShowWin();
        }
        // The whole picture: the last area's bound leaves out decoration drawn beyond the areas.
        currentBound = pictureBound;
        FitCamera(currentBound, false);
        const float duration =
            static_cast<float>(GetEngine().time.realtimeSinceStartup - static_cast<double>(timeFromLevelStart));
        AppEventTracker::PushEvent_LevelStatus(UserData::current->level, false, duration);
        CapturePicture();
        SerializeEventHandler::SaveProgress();
    }
    if (auto* pencil = pencilInstance.Get()) pencil->Hide(kPencilHideDuration);
}

// Collects the roots that make up the finished picture, including the unused areas, and passes
// them with the camera's background colour, or white without a camera. It relies on the lists
// ClearLevel empties, so it has to run before the level is cleared.
void Script::CapturePicture() {
    PictureCapture* capture = pictureCapture.Get();
    if (!capture || !UserData::current) return;
    std::vector<eng::GameObject*> roots;
    if (LevelController* level = levelInstance.Get()) roots.push_back(&level->gameObject());
    for (auto& outline : masterOutlineInstances)
        if (outline) roots.push_back(&outline->gameObject());
    for (auto& outline : decorOutlines)
        if (outline) roots.push_back(&outline->gameObject());
    for (auto& area : colorAreaInstances)
        if (area) roots.push_back(&area->gameObject());
    for (auto& area : unusedColorAreaInstances)
        if (area) roots.push_back(&area->gameObject());
    const eng::Camera* camera = mainCamera.Get();
    capture->Begin(UserData::current->level, roots, camera ? camera->backgroundColor : kWhite);
}

void Script::RatePrompt() {
    // Asks only after the first area of a level listed in rateLevels. A level with a single area
    // goes to the win branch instead and does not get here. ClearLevel leaves showRate set, so
    // later levels under this controller do not ask again.
    if (showRate || currentColorAreaIndex() != 0 || !UserData::current) return;
    const auto& levels = RemoteConfigControl::rateLevels;
    if (std::find(levels.begin(), levels.end(), UserData::current->level) == levels.end()) return;
    if (auto* popup = ratePopup.Get()) popup->Show(kRatePopupDelay);
    showRate = true;
}

void Script::FitCamera(Vec4 bound, bool playState) {
    // A bound holds the minimum in x and y and the maximum in z and w: {-1, -2, 3, 4} gives centre
    // (1, 1) and size (4, 6).
    const Vec2 p{(bound.x + bound.z) * 0.5f, (bound.y + bound.w) * 0.5f};
    const Vec2 s{bound.z - bound.x, bound.w - bound.y};
    if (auto* motion = cameraMotion.Get()) motion->Fit(p, s, playState, cameraFitInstantly ? 0.0f : kCameraFitDuration);
    cameraFitInstantly = false;
}

// --- per-frame step ---

void Script::Update() {
    // While no finger is down in the tracing, one hidden area a frame gets its
    // triangles, so the painting's first frame does not make them all at once.
    if (drawMode == DrawMode::Line && TouchUtility::TouchCount() == 0) PrepareNextAreaTriangles();
    if (drawMode == DrawMode::Line) {
        // Line mode is gated here, but colour mode checks canDraw itself, because it must still
        // switch the pencil's drawing off when painting is closed.
        if (canDraw) UpdateLineMode();
    } else if (drawMode == DrawMode::Color) {
        UpdateColorMode();
    }
}

void Script::PrepareNextAreaTriangles() {
    const size_t used = colorAreaInstances.size(), all = used + unusedColorAreaInstances.size();
    while (areasPrepared < all) {
        // Counts through the used areas and then the unused ones: with 3 used areas, i = 3 is the
        // first unused. An area whose PrepareTriangles returns false costs no turn, so the loop
        // goes on to the next in the same frame.
        const size_t i = areasPrepared++;
        ColorArea* area = (i < used ? colorAreaInstances[i] : unusedColorAreaInstances[i - used]).Get();
        if (area && area->PrepareTriangles()) return;
    }
}

void Script::PlayLinePraise() {
    const Vec2 end = currentMasterOutline->GetEndPosition();
    if (auto* effect = coolEffect.Get()) effect->Play(Vec3{end.x, end.y, 0.0f}, true);
}

// Decides on finger release whether the outline is finished. A completed line moves on wherever
// the pencil ended, but earns praise only within kEndMatchRadius of the end, since UpdateLineMode
// lets the pencil run past it. The caller has checked that outline and pencil exist.
void Script::JudgeRelease() {
    MasterOutline* outline = currentMasterOutline.Get();
    PencilController* pencil = pencilInstance.Get();
    const Vec2 end = outline->GetEndPosition();
    if (outline->IsCompleted()) {
        if (Vec2::Distance(pencil->GetPosition(), end) < kEndMatchRadius) {
            PlayLinePraise();
            if (vibrateOnLineCompleted) {
                Vibrate();
                vibrateOnLineCompleted = false;
            }
        }
        outlineCompleted = true;
    } else if (Vec2::Distance(outline->GetCurrentPosition(), end) < kEndMatchRadius &&
               outline->GetDrawLength() > kMinFinishLength) {
        // Stopping just short of the end counts as finished, and the rest is filled in. The
        // minimum length matters where a line ends close to its start: without it, lifting right
        // after the start would complete the outline.
        outline->ForceCompleted();
        PlayLinePraise();
        outlineCompleted = true;
        if (vibrateOnLineCompleted) {
            Vibrate();
            vibrateOnLineCompleted = false;
        }
    }
}

void Script::UpdateLineMode() {
    MasterOutline* outline = currentMasterOutline.Get();
    PencilController* pencil = pencilInstance.Get();
    if (!outline || !pencil) return;
    const bool drawingTouch = TouchUtility::TouchCount() >= 1 && !TouchUtility::TouchedUI();

    if (!drawingTouch) {
        // Each new stroke starts again from the release speed and gains speed while the pencil is
        // on the paper.
        drawSpeed = kReleaseDrawSpeed;
        if (!outlineCompleted && !pencil->IsLifting()) pencil->Lift(outline->GetCurrentPosition());
        // Set only by a frame that drew, so a release is judged once and a tap that did not reach
        // the paper is not judged.
        if (checkOutlineDrawMatch) {
            checkOutlineDrawMatch = false;
            JudgeRelease();
        }
        return;
    }
    if (outlineCompleted) return;
    if (pencil->ContactPaper()) {
        const float t = GetEngine().time.deltaTime;
        drawSpeed = std::min(drawSpeed + kDrawAcceleration * t, kMaxDrawSpeed);
        const float d = t * drawSpeed;
        currentLineDrawDistance += d;
        checkOutlineDrawMatch = true;
        if (!endMarkShown &&
            (currentLineDrawDistance > kEndMarkDistance || currentLineDrawDistance > outline->TotalLength() * 0.5f)) {
            if (auto* mark = startLineMark.Get()) mark->Hide(false);
            if (auto* mark = endLineMark.Get()) mark->Show(kEndMarkShowDelay);
            endMarkShown = true;
        }
        if (outline->IsCompleted()) {
            // The line has run out but the finger is still down, so the pencil slides straight on
            // in the end direction. Holding too long carries it out of the praise radius.
            pencil->SetPosition(pencil->GetPosition() + outline->GetEndDirection() * d);
        } else {
            outline->Draw(d);
            pencil->SetPosition(outline->GetCurrentPosition());
            if (vibrateOnLineCompleted) {
                Vibrate();
                vibrateOnLineCompleted = false;
            }
        }
        if (vibrateOnPecilContact) {
            Vibrate();
            vibrateOnPecilContact = false;
        }
    } else if (!pencil->IsDropping()) {
        // Drawing waits until the pencil touches the paper. The IsDropping test keeps the drop
        // from being started again on each frame of the wait.
        pencil->Drop(outline->GetCurrentPosition());
    }
}

// Moves the pencil by the finger's travel rather than to the finger, so it need not be hidden
// under the hand. touchFrameIndex is 0 until a touch is taken up; that frame records the reference
// positions and whether the touch began on a control, and the answer holds until the touch ends.
void Script::UpdateColorMode() {
    PencilController* pencil = pencilInstance.Get();
    if (!pencil) return;
    ColorArea* area = currentColorArea.Get();
    eng::Camera* camera = mainCamera.Get();
    if (!canDraw || TouchUtility::TouchCount() < 1 || !area || !camera) {
        touchFrameIndex = 0;
        pencil->OnColorDrawOff();
        return;
    }
    const eng::Touch touch = TouchUtility::GetTouch(0);
    const Vec3 world = camera->ScreenToWorldPoint(Vec3{touch.position.x, touch.position.y, 0.0f});
    const Vec2 w{world.x, world.y};
    if (touchFrameIndex == 0) {
        pencilTargetPosition = pencil->GetPosition();
        previousTouchPosition = w;
        touchFrameIndex = 1;
        // A press meant for a button (step back, done) would otherwise paint a dab first.
        touchOnControl = TouchUtility::TouchedUI();
    }
    if (touchOnControl) {
        previousTouchPosition = w;
        pencil->OnColorDrawOff();
        return;
    }
    pencilTargetPosition += (w - previousTouchPosition) * kFingerGain;
    const LevelController* level = levelInstance.Get();
    if (level && level->useColorBound)
        if (const auto* collider = area->PolygonCollider().Get())
            pencilTargetPosition = collider->ClosestPoint(pencilTargetPosition);
    const Vec2 p = pencil->GetPosition();
    // The pencil closes a share of the gap each frame: at k = 0.25 it goes from 2 towards 10 by 2,
    // to 4. Capping k at 1 keeps a long frame from carrying it past the target.
    const float k = std::min(1.0f, std::max(0.0f, GetEngine().time.deltaTime * kSmoothingRate));
    const Vec2 q = p + (pencilTargetPosition - p) * k;
    pencil->SetPosition(q);
    if (Vec2::Distance(p, q) > kStillThreshold) {
        area->Draw(p, q);
        pencil->OnColorDrawOn();
    } else {
        // A finger held still has no segment to draw, so a short dab is laid down at the pencil's
        // position instead.
        area->Draw(p, p + Vec2{kDabLength, 0.0f});
        pencil->OnColorDrawOff();
    }
    previousTouchPosition = w;
}

// --- transitions ---

void Script::LoadNextAfterAd(bool advance) {
    // The level number changes before the reload because LoadLevel picks the template by it.
    // Replay passes false and gets a new copy of the same level.
    if (advance && UserData::current) UserData::current->level = UserData::Increment(UserData::current->level);
    // A sequence still running would go on with the cleared level's objects.
    StopAllRoutines();
    ClearLevel();
    LoadLevel();
}

void Script::NextLevel() {
    if (!UserData::current) return;
    // Compares the level just played, not the one to come: with a limit of 5, leaving level 4
    // loads at once and leaving level 5 asks for an interstitial.
    if (UserData::current->level < RemoteConfigControl::minLevelShowForceAds) {
        LoadNextAfterAd(true);
        return;
    }
    // The scene may be gone by the time the ad calls back, so the callback holds a Ref and does
    // nothing when the controller no longer exists.
    eng::Ref<Script> self(this);
    AdsUtility::ShowInterstitial("next_level", [self] {
        if (Script* s = self.Get()) s->LoadNextAfterAd(true);
    });
}

void Script::ReplayLevel() {
    if (!UserData::current) return;
    if (UserData::current->level < RemoteConfigControl::minLevelShowForceAds) {
        LoadNextAfterAd(false);
        return;
    }
    eng::Ref<Script> self(this);
    AdsUtility::ShowInterstitial("replay_level", [self] {
        if (Script* s = self.Get()) s->LoadNextAfterAd(false);
    });
}

// Steps back one stage, or restarts the current one if something has been drawn in it. Stopping
// the routines also cancels a pending ActiveDrawDelayed, which would otherwise open drawing in the
// stage being returned to. PlaySequence does the wiping through callFromReset.
void Script::BackToPreviewStage() {
    StopAllRoutines();
    const int outlineCount = static_cast<int>(masterOutlineInstances.size());
    if (drawMode == DrawMode::Color) {
        ColorArea* area = currentColorArea.Get();
        if (area && area->GetDrawLength() > 0.0f) {
            StartRoutine(PlaySequence(currentMasterOutlineIndex(), currentColorAreaIndex(), true));
        } else if (currentColorAreaIndex() > 0) {
            currentColorAreaIndex(currentColorAreaIndex() - 1);
            StartRoutine(PlaySequence(currentMasterOutlineIndex(), currentColorAreaIndex(), true));
        } else {
            // Nothing is painted in the first area, so the step leads back to tracing: with 3
            // outlines the sequence restarts at index 2.
            currentColorAreaIndex(0);
            currentMasterOutlineIndex(outlineCount - 1);
            StartRoutine(PlaySequence(outlineCount - 1, 0, true));
        }
    } else if (drawMode == DrawMode::Line) {
        MasterOutline* outline = currentMasterOutline.Get();
        if (outline && outline->GetDrawLength() > 0.0f) {
            StartRoutine(PlaySequence(currentMasterOutlineIndex(), 0, true));
        } else {
            // On the first outline there is nothing earlier, so index 0 stays 0 and the outline
            // starts over.
            currentMasterOutlineIndex(std::max(currentMasterOutlineIndex() - 1, 0));
            StartRoutine(PlaySequence(currentMasterOutlineIndex(), 0, true));
        }
    }
}

// Accepts blanks around the number, one optional sign and decimal digits only; "12a", "+" and
// empty text give nullopt. The cast to unsigned char is needed because isspace is undefined for
// negative values other than EOF.
std::optional<int> Script::ParseInt(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Stops long digit strings before the long long can overflow. One above the int maximum is
        // let through for the negative side: with a 32-bit int, "-2147483648" is valid, while
        // "2147483648" passes here and is refused by the range check after the sign is applied.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

void Script::HackLevel() {
    eng::InputField* field = input.Get();
    if (!field) return;
    const std::string text = field->GetText();
    eng::Log::Info(text);
    const std::optional<int> parsed = ParseInt(text);
    if (!parsed) return;
    eng::Log::Info("int : " + std::to_string(*parsed));
    // The same text has already parsed above, so this second result holds a value. Text that does
    // not parse returns earlier and stays in the field for correction.
    const int n = *ParseInt(text);
    field->SetText("");
    // Zero and negative numbers clear the field but change nothing. The level is stored before the
    // reload, as the new scene's LoadLevel reads it from the user data.
    if (n > 0 && UserData::current) {
        UserData::current->level = n;
        GetEngine().ReloadFirstScene();
    }
}
