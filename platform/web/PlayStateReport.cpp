/*
 * Builds a JSON snapshot of the running game for scripts on the page. Json writes the frame and
 * page figures first and then, if a play scene with a script exists, adds the drawing progress,
 * positions, controls and layout. A Context carries the engine, page scale and screen height to
 * the helpers, which turn world points and UI rectangles into CSS pixels through ToCss. Optional
 * objects that are absent show up as null, false or zero, or their keys are left out.
 */
#include "platform/web/PlayStateReport.h"
#include "area/ColorArea.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/AdTestPanel.h"
#include "game/PlayScene.h"
#include "game/PlayUIController.h"
#include "game/Script.h"
#include "game/level/LevelController.h"
#include "outline/MasterOutline.h"
#include "player/GalleryPanel.h"
#include "player/PictureStore.h"
#include "player/RatePopup.h"
#include "player/SettingsUIController.h"
#include "player/SkinPopup.h"
#include "engine/ui/CanvasGroup.h"
#include "player/UserData.h"
#include "presentation/LoadingController.h"
#include "presentation/PencilController.h"
#include <nlohmann/json.hpp>
#include <vector>

using eng::Vec2;
using nlohmann::json;

namespace {

// Null counts as inactive, so optional components can be passed in unchecked.
bool Active(const eng::Component* c) { return c && c->gameObject().ActiveInHierarchy(); }

// Holds references to the engine and page, so it must not outlive the Json call that makes it.
struct Context {
    eng::Engine& engine;
    const PlayStateReport::Page& page;
    int pixelHeight;

    json Point(Vec2 pixels) const {
        const Vec2 css = PlayStateReport::ToCss(pixels, pixelHeight, page);
        return json::array({css.x, css.y});
    }

    json World(const eng::Camera* camera, Vec2 world) const {
        // Without a camera there is no screen position, and null keeps a reader from mistaking a
        // default point for a real one.
        if (!camera) return nullptr;
        const eng::Vec3 s = camera->WorldToScreenPoint({world.x, world.y, 0.0f});
        return Point({s.x, s.y});
    }

    // Where a button is and whether a tap at its centre would reach it now.
    json Control(const eng::Button* button) const {
        if (!button) return nullptr;
        const auto* rect = button->gameObject().GetComponent<eng::RectTransform>();
        if (!rect) return nullptr;
        const Vec2 center = rect->GetScreenRect().Center();
        bool tappable = Active(button) && button->IsInteractable();
        // The raycast finds what a tap at the centre would land on. A hit on the button itself or
        // on something below it, such as its label, counts; a popup lying over the button makes it
        // untappable even though it is active and interactable.
        if (tappable) {
            const eng::Graphic* hit = engine.GetSystem<eng::CanvasSystem>().Raycast(center);
            tappable = hit && (&hit->gameObject() == &button->gameObject() ||
                               hit->gameObject().IsChildOf(&button->gameObject()));
        }
        json c = Point(center);
        return json{{"x", c[0]}, {"y", c[1]}, {"active", Active(button)}, {"tappable", tappable}};
    }

    // A screen rectangle as CSS pixels: left, top, width, height.
    json Box(const eng::Rect& r) const {
        // Screen y grows upward, so the top edge is r.y + r.height. With a pixel height of 800, a
        // scale of 2 and a rectangle at y 100 with height 50, the CSS top is (800 - 150) / 2 = 325
        // and the CSS height is 25.
        const Vec2 topLeft = PlayStateReport::ToCss({r.x, r.y + r.height}, pixelHeight, page);
        const float sx = page.pixelsPerCssX > 0.0f ? page.pixelsPerCssX : 1.0f;
        const float sy = page.pixelsPerCssY > 0.0f ? page.pixelsPerCssY : 1.0f;
        return json::array({topLeft.x, topLeft.y, r.width / sx, r.height / sy});
    }
    json Box(const eng::GameObject* o) const {
        const auto* rect = o ? o->GetComponent<eng::RectTransform>() : nullptr;
        return rect ? Box(rect->GetScreenRect()) : json(nullptr);
    }

    // Where the banner and the top bar are, every control a tap reaches now
    // and the open panels, for the layout check.
    json Layout(const PlayScene& scene, const AdTestPanel* ad) const {
        json live = json::array();
        std::vector<eng::Button*> buttons;
        engine.FindObjectsOfType(buttons);
        for (const eng::Button* b : buttons) {
            const json c = Control(b);
            // Control returns null for a button without a RectTransform. That test must come
            // first, because looking up a key in a null const json is an error.
            if (c.is_null() || !c["tappable"].get<bool>()) continue;
            live.push_back({{"name", b->gameObject().name}, {"box", Box(&b->gameObject())}});
        }
        json panels = json::object();
        // "open": done sliding in (closing is allowed from then on).
        auto panel = [&](const char* name, const auto* owner) {
            // The owner types differ, so the lambda is generic; each type passed in needs a rect
            // and CanClose(). An inactive panel gets no key at all, so its absence means it is not
            // showing.
            if (Active(owner) && owner->rect)
                panels[name] = {{"box", Box(owner->rect->GetScreenRect())}, {"open", owner->CanClose()}};
        };
        panel("settings", scene.settingsPanel.Get());
        panel("penSet", scene.skinPopup.Get());
        panel("rate", scene.ratePopup.Get());
        panel("gallery", scene.galleryPanel.Get());
        const PlayUIController* ui = scene.playUI.Get();
        const eng::CanvasGroup* winTop = ui ? ui->levelCompletedTopCanvasGroup.Get() : nullptr;
        // The child count is checked before GetChild(0), whose rectangle stands for the whole
        // ribbon.
        if (winTop && Active(winTop) && winTop->gameObject().ChildCount() > 0)
            panels["winRibbon"] = {{"box", Box(winTop->gameObject().GetChild(0))}, {"open", true}};
        const eng::CanvasGroup* top = ui ? ui->playTopCanvasGroup.Get() : nullptr;
        return {{"banner", ad ? Box(ad->banner.Get()) : json(nullptr)},
                {"topBar", Active(top) ? Box(&top->gameObject()) : json(nullptr)},
                {"controls", std::move(live)},
                {"panels", std::move(panels)}};
    }
};

} // namespace

// A scale of zero or less is taken as 1, which avoids a division by zero. With a pixel height of
// 1600 and a scale of 2, pixel (300, 400) becomes CSS (150, 600).
Vec2 PlayStateReport::ToCss(Vec2 pixels, int pixelHeight, const Page& page) {
    const float sx = page.pixelsPerCssX > 0.0f ? page.pixelsPerCssX : 1.0f;
    const float sy = page.pixelsPerCssY > 0.0f ? page.pixelsPerCssY : 1.0f;
    return {pixels.x / sx, (static_cast<float>(pixelHeight) - pixels.y) / sy};
}

std::string PlayStateReport::Json(eng::Engine& engine, const Page& page) {
    const auto& rs = engine.GetSystem<eng::RenderSystem>();
    const Context ctx{engine, page, rs.ScreenHeight()};
    // These fields need no play scene, so they are present in every report. "scene" starts false
    // and turns true only once the scene and its script are found.
    json out{{"frame", page.frame},
             {"hidden", page.hidden},
             {"covered", page.covered},
             {"contextLost", page.contextLost},
             {"paused", engine.IsPaused()},
             {"screen", json::array({rs.ScreenWidth(), rs.ScreenHeight()})},
             {"frameMs", {{"mean", page.frameMsMean}, {"max", page.frameMsMax}, {"interval", page.intervalMsMean}}},
             {"level", UserData::current ? UserData::current->level : 0},
             {"scene", false}};

    PlayScene* scene = PlayScene::Find(engine);
    Script* script = scene ? scene->script.Get() : nullptr;
    // The short report ends here, so a reader must check "scene" before relying on the keys added
    // below.
    if (!scene || !script) return out.dump();
    out["scene"] = true;
    const bool loading = scene->loading && scene->loading->IsLoading();
    out["loading"] = loading;
    // Loading being over is not enough: a level instance must exist as well.
    out["ready"] = !loading && static_cast<bool>(script->levelInstance);
    out["drawMode"] = static_cast<int>(script->CurrentDrawMode());
    out["canDraw"] = script->CanDraw();
    out["outlineIndex"] = script->currentMasterOutlineIndex();
    out["outlineCount"] = script->MasterOutlineInstances().size();
    out["outlineCompleted"] = script->OutlineCompleted();
    const MasterOutline* outline = script->CurrentMasterOutline().Get();
    // This asks the current outline itself, while "outlineCompleted" above is the script's own
    // answer; the two are reported separately.
    out["outlineDrawn"] = outline && outline->IsCompleted();
    out["areaIndex"] = script->currentColorAreaIndex();
    out["areaCount"] = script->ColorAreaInstances().size();
    out["areaCompleted"] = script->ColorAreaCompleted();

    const eng::Camera* camera = script->mainCamera.Get();
    if (const PencilController* pencil = script->pencilInstance.Get()) {
        out["pencil"] = ctx.World(camera, pencil->GetPosition());
        out["pencilTarget"] = ctx.World(camera, script->PencilTargetPosition());
    }
    out["fingerGain"] = Script::kFingerGain;
    // The view is twice orthographicSize high in world units. For 1600 pixels, a size of 5 and a
    // scale of 2 this gives 1600 / 10 / 2 = 80 CSS pixels per unit. A size of zero leaves the key
    // out instead of dividing by it.
    if (camera && camera->orthographicSize > 0.0f)
        out["cssPerUnit"] = static_cast<float>(camera->PixelHeight()) / (2.0f * camera->orthographicSize) /
                            (page.pixelsPerCssY > 0.0f ? page.pixelsPerCssY : 1.0f);
    // "area" exists only while there is a current colour area. Both point lists are in world space
    // and go through the same camera as the pencil, so they can be compared with its position
    // directly.
    if (const ColorArea* area = script->CurrentColorArea().Get()) {
        json points = json::array();
        for (const Vec2& p : area->RuntimeAreaPoints()) points.push_back(ctx.World(camera, p));
        json authored = json::array();
        for (const Vec2& p : area->CachedAreaPoints()) authored.push_back(ctx.World(camera, p));
        out["area"] = {{"points", std::move(points)},
                       {"authored", std::move(authored)},
                       {"covered", area->IsCompleted()},
                       {"filled", area->IsFilled()},
                       {"center", ctx.World(camera, area->Center())}};
    }

    const PlayUIController* ui = scene->playUI.Get();
    out["won"] = ui && ui->levelCompletedPanel && ui->levelCompletedPanel->ActiveSelf();
    if (ui) {
        json colors = json::array();
        for (const eng::Color& c : {ui->colorA, ui->colorB, ui->colorC}) colors.push_back({c.r, c.g, c.b, c.a});
        out["colors"] = std::move(colors);
    }
    out["ratePopup"] = Active(scene->ratePopup.Get());
    const AdTestPanel* ad = scene->adPanel.Get();
    out["adOpen"] = ad && ad->IsOpen();

    json controls = json::object();
    // Keys follow the position in colorButtons, so the first is "color0"; reordering that list
    // changes which button a key names.
    for (size_t i = 0; i < scene->colorButtons.size(); ++i)
        controls["color" + std::to_string(i)] = ctx.Control(scene->colorButtons[i].Get());
    controls["done"] = ctx.Control(scene->doneButton.Get());
    controls["next"] = ctx.Control(scene->nextButton.Get());
    controls["replay"] = ctx.Control(scene->replayButton.Get());
    controls["back"] = ctx.Control(scene->backButton.Get());
    controls["rateLater"] = ctx.Control(scene->rateLaterButton.Get());
    controls["adClose"] = ad ? ctx.Control(ad->closeButton.Get()) : json(nullptr);
    controls["settings"] = ctx.Control(scene->settingsButton.Get());
    controls["penSet"] = ctx.Control(scene->skinButton.Get());
    // The close button is found through child objects named "Box" and then "Close". Renaming
    // either one in the panel turns its control into null here without any error.
    auto closeOf = [](const eng::Component* panel) -> const eng::Button* {
        const eng::GameObject* box = panel ? panel->gameObject().FindChild("Box") : nullptr;
        const eng::GameObject* close = box ? box->FindChild("Close") : nullptr;
        return close ? close->GetComponent<eng::Button>() : nullptr;
    };
    controls["settingsClose"] = ctx.Control(closeOf(scene->settingsPanel.Get()));
    controls["penSetClose"] = ctx.Control(closeOf(scene->skinPopup.Get()));
    // The gallery: its controls, how many pictures are kept, and what saving said.
    const GalleryPanel* gallery = scene->galleryPanel.Get();
    controls["gallery"] = ctx.Control(scene->galleryButton.Get());
    controls["galleryClose"] = gallery ? ctx.Control(gallery->closeButton.Get()) : json(nullptr);
    controls["galleryCell0"] = gallery ? ctx.Control(gallery->Cell(0)) : json(nullptr);
    controls["gallerySave"] = gallery ? ctx.Control(gallery->saveButton.Get()) : json(nullptr);
    controls["galleryViewerClose"] = gallery ? ctx.Control(gallery->viewerCloseButton.Get()) : json(nullptr);
    // No current store reads as zero pictures, the same as an empty one.
    out["pictures"] = PictureStore::Current() ? PictureStore::Current()->Entries().size() : 0;
    out["galleryCells"] = gallery ? gallery->CellCount() : 0;
    out["galleryCell0Loaded"] = gallery && gallery->CellLoaded(0);
    out["galleryStatus"] = gallery && gallery->viewerStatus ? gallery->viewerStatus->GetText() : std::string();
    // The object is moved from here, so further controls must be added above this line.
    out["controls"] = std::move(controls);
    // Layout looks up the buttons anew and raycasts for each one that is active and interactable,
    // so the cost of a report grows with their number.
    out["layout"] = ctx.Layout(*scene, ad);
    return out.dump();
}
