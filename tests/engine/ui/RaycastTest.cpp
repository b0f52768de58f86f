/*
 * Checks which graphic CanvasSystem::Raycast returns for a screen point where several images
 * overlap. RaycastScene builds a fixed arrangement on two canvases, and HitName turns the result
 * into a name, with a miss reading as "none". The table test alters a new scene for each case and
 * probes the same point; the other two tests move the point or switch a canvas to camera
 * rendering. No frame is stepped here, so the answers must come from the current state of the
 * objects.
 */
#include "UiScene.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include <functional>
#include <gtest/gtest.h>

using namespace eng;

namespace {

// Three overlapping squares under one canvas and one on a second canvas:
//   Back   (0, 0)   200 x 200
//   Front  (50, 0)  200 x 200, drawn after Back, with a child Badge
//   Other  on canvas B at (0, 0), 100 x 100
// The probe point (1080/2 + 25, 960) lies inside all of them except Badge.
struct RaycastScene {
    // On the default 1080 x 1920 screen one canvas unit is one pixel and the centre is (540, 960).
    // Back spans x 440 to 640, Front 490 to 690 and Other 490 to 590, so the probe at x 565 lies
    // in all three. Badge is placed from Front's centre, which puts it at (670, 1040).
    RaycastScene() {
        a = scene.MakeCanvas("A", 0.0f, 0);
        // Order -1 puts B below A, so Other is hit only when A yields nothing.
        b = scene.MakeCanvas("B", 0.0f, -1);
        back = scene.MakeImage(&a->gameObject(), "Back", {0, 0}, {200, 200});
        front = scene.MakeImage(&a->gameObject(), "Front", {50, 0}, {200, 200});
        badge = scene.MakeImage(&front->gameObject(), "Badge", {80, 80}, {20, 20});
        other = scene.MakeImage(&b->gameObject(), "Other", {0, 0}, {100, 100});
    }
    std::string HitName(Vec2 p = {565, 960}) {
        Graphic* g = scene.Canvases().Raycast(p);
        return g ? g->gameObject().name : std::string("none");
    }
    UiScene scene;
    Canvas* a = nullptr;
    Canvas* b = nullptr;
    Image* back = nullptr;
    Image* front = nullptr;
    Image* badge = nullptr;
    Image* other = nullptr;
};

struct RaycastCase {
    const char* name;
    std::function<void(RaycastScene&)> change;
    const char* hit;
};

TEST(Raycast, TopMostTargetWins) {
    const RaycastCase cases[] = {
        {"later sibling is on top", [](RaycastScene&) {}, "Front"},
        {"not a raycast target", [](RaycastScene& s) { s.front->raycastTarget = false; }, "Back"},
        {"inactive object", [](RaycastScene& s) { s.front->gameObject().SetActive(false); }, "Back"},
        {"disabled graphic", [](RaycastScene& s) { s.front->SetEnabled(false); }, "Back"},
        {"group lets touches through",
         [](RaycastScene& s) { s.front->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false; }, "Back"},
        {"transparent group still blocks",
         [](RaycastScene& s) { s.front->gameObject().AddComponent<CanvasGroup>()->alpha = 0.0f; }, "Front"},
        {"disabled group has no effect",
         [](RaycastScene& s) {
             auto* g = s.front->gameObject().AddComponent<CanvasGroup>();
             g->blocksRaycasts = false;
             g->SetEnabled(false);
         },
         "Front"},
        {"group on the canvas lets everything on it through",
         [](RaycastScene& s) { s.a->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false; }, "Other"},
        {"child group ignoring its parents blocks again",
         [](RaycastScene& s) {
             s.front->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
             auto* g = s.badge->gameObject().AddComponent<CanvasGroup>();
             g->ignoreParentGroups = true;
             // At 20 x 20 the badge misses the probe. At 400 x 400 it spans x 470 to 870 and y 840
             // to 1240, which takes in (565, 960).
             s.badge->GetRectTransform()->sizeDelta = {400, 400};
         },
         "Badge"},
        {"canvas sorted above", [](RaycastScene& s) { s.b->sortingOrder = 5; }, "Other"},
        {"canvas disabled", [](RaycastScene& s) { s.a->SetEnabled(false); }, "Other"},
        {"nothing there",
         [](RaycastScene& s) {
             s.a->gameObject().SetActive(false);
             s.b->gameObject().SetActive(false);
         },
         "none"},
        {"scaled to nothing",
         [](RaycastScene& s) {
             s.front->transform().localScale = {0, 0, 1};
         },
         "Back"},
    };
    for (const RaycastCase& c : cases) {
        // The changes are never undone, so each case needs its own scene.
        RaycastScene fresh;
        c.change(fresh);
        EXPECT_EQ(fresh.HitName(), c.hit) << c.name;
    }
}

TEST(Raycast, ChildDrawnAfterParentIsOnTop) {
    RaycastScene s;
    const auto HitName = [&](Vec2 p) { return s.HitName(p); };
    EXPECT_EQ(HitName({540 + 50 + 80, 960 + 80}), "Badge");
    EXPECT_EQ(HitName({540 + 50 + 95, 960 + 95}), "Front"); // just outside the badge
    EXPECT_EQ(HitName({540 - 90, 960}), "Back");            // only Back reaches this far left
}

TEST(Raycast, CameraCanvasHitOnlyWhileItsCameraIsOn) {
    RaycastScene s;
    Canvas* a = s.a;
    Canvas* b = s.b;
    const auto HitName = [&] { return s.HitName(); };
    GameObject* camObject = s.scene.engine().CreateObject("UICamera");
    auto* cam = camObject->AddComponent<Camera>();
    cam->isMain = false;
    b->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    b->worldCamera = cam;
    // With A on, Front would cover Other at the probe and hide what canvas B does.
    a->gameObject().SetActive(false);
    EXPECT_EQ(HitName(), "Other");
    camObject->SetActive(false);
    EXPECT_EQ(HitName(), "none");
    b->worldCamera = nullptr;
    EXPECT_EQ(HitName(), "none");
}

} // namespace
