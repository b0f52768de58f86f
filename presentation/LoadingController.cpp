/*
 * Runs the loading screen as one routine that Play starts. Play switches the needed objects on and
 * the interface camera off, and the routine then prepares the stroke from the spline's samples,
 * fits the camera to those points and draws the stroke frame by frame. FitFigure reads the points
 * SetUpStroke fills, so the two must run in that order. The root's active flag is the only loading
 * state, set by Play and cleared by the routine's end.
 */
#include "presentation/LoadingController.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/ui/RectTransform.h"
#include "outline/GameUtility.h"
#include "outline/SubOutline.h"
#include "services/AdsUtility.h"
#include <algorithm>
#include <cmath>

void LoadingController::Play() {
    gameObject().SetActive(true);
    if (eng::Spline* s = spline.Get()) s->gameObject().SetActive(true);
    if (eng::Camera* c = uiCamera.Get()) c->gameObject().SetActive(false);
    for (const auto& o : enabledObjects)
        if (eng::GameObject* g = o.Get()) g->SetActive(true);
    StartRoutine(Loading());
}

bool LoadingController::IsLoading() const { return gameObject().ActiveSelf(); }

void LoadingController::SetUpStroke() {
    eng::Spline* s = spline.Get();
    SubOutline* stroke = subOutline.Get();
    if (!s || !stroke) {
        eng::Log::Error("LoadingController: no spline or stroke to draw; the loading screen only waits");
        return;
    }
    s->RebuildSamples();
    stroke->points = GameUtility::GetSampleVector2Positions(*s, true);
    if (stroke->points.size() < 2) {
        eng::Log::Error("LoadingController: the loading spline has fewer than two samples");
        return;
    }
    // A stroke initialised before starts undrawn again.
    if (stroke->TotalLength() > 0.0f) stroke->ResetState();
    stroke->loop = false;
    stroke->Initialize();
    stroke->SetDotsVisible(true);
    stroke->SetColor(color);
}

// The orthographic size is half the view's height, and half its width is that size times the
// aspect. A figure reaching 12.8 units sideways at aspect 0.4 needs 12.8 / (0.4 * 0.9), about
// 35.6, so an authored size of 30 grows to 35.6; at aspect 0.5 it needs 28.4 and 30 stays.
void LoadingController::FitFigure() {
    eng::Camera* camera = loadingCamera.Get();
    const SubOutline* stroke = subOutline.Get();
    if (!camera || !stroke || stroke->points.empty()) return;
    // Remembered on the first fit only, so a second Play starts from the authored size and not
    // from one already widened.
    if (authoredSize <= 0.0f) authoredSize = camera->orthographicSize;
    // Distances are taken from the camera's centre, not the figure's, so an off-centre figure
    // still fits on its farther side.
    const eng::Vec2 centre = camera->transform().GetPosition().XY();
    float halfWidth = 0.0f, halfHeight = 0.0f;
    for (const eng::Vec2& p : stroke->points) {
        halfWidth = std::max(halfWidth, std::abs(p.x - centre.x));
        halfHeight = std::max(halfHeight, std::abs(p.y - centre.y));
    }
    const float aspect = camera->Aspect();
    const float byWidth = aspect > 0.0f ? halfWidth / (aspect * kFigureFill) : 0.0f;
    camera->orthographicSize = std::max({authoredSize, halfHeight / kFigureFill, byWidth});
}

eng::Routine LoadingController::Loading() {
    AdsUtility::SetBannerVisible(false);
    const eng::Vec2 canvasSize = canvasRect ? canvasRect->GetSize() : eng::Vec2{};
    SetUpStroke();
    FitFigure();
    SubOutline* stroke = subOutline.Get();
    // Without a drawable stroke the loop is skipped and the screen lasts just the two pauses, one
    // second of game time.
    const bool drawable = stroke && stroke->points.size() >= 2 && stroke->TotalLength() > 0.0f;

    co_await eng::WaitForSeconds(kPause);

    while (drawable) {
        // Fetched again after each wait, since the object may have gone while the routine was
        // suspended.
        stroke = subOutline.Get();
        if (!stroke || stroke->IsCompleted()) break;
        stroke->Draw(GetEngine().time.deltaTime * kDrawSpeed);
        if (eng::Camera* cam = loadingCamera.Get())
            if (eng::RectTransform* pen = penRect.Get()) {
                const eng::Vec3 vp = cam->WorldToViewportPoint({stroke->GetCurrentDrawPosition(), 0.0f});
                // Viewport coordinates run from 0 to 1 from the lower-left corner, where the pen
                // is anchored: (0.5, 0.5) on a 1080 x 1920 canvas gives (540, 960).
                pen->anchoredPosition = {vp.x * canvasSize.x, vp.y * canvasSize.y};
            }
        co_await eng::WaitForFrame();
    }

    co_await eng::WaitForSeconds(kPause);

    if (eng::Camera* c = uiCamera.Get()) c->gameObject().SetActive(true);
    gameObject().SetActive(false);
    AdsUtility::SetBannerVisible(true);
}
