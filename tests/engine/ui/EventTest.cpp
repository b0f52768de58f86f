/*
 * Drives pointer events end to end: touches go in through the scene's harness, a stepped frame
 * hands them out, and small recorder components append what they are told to one shared log. Most
 * tests compare that log as a whole, so a missing event, an extra one or a wrong order fails
 * alike. The tests with Button read its click listeners and tint instead, and the last ones ask
 * the event system which fingers are over the interface. A touch change shows its effect after the
 * next Step, so touches made before the same Step belong to one frame.
 */
#include "UiScene.h"
#include "engine/ui/BeginDragHandler.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/EndDragHandler.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerEnterHandler.h"
#include "engine/ui/PointerExitHandler.h"
#include "engine/ui/PointerUpHandler.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

using Log = std::vector<std::string>;

// Records the events it is told as "kind name".
class ClickRecorder : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    // The log is held as a raw pointer and not owned, so it has to outlive the component.
    explicit ClickRecorder(Log* log) : log(log) {}
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }

protected:
    // Shared with DragRecorder, so press and drag events land in one log in one format. The name
    // is read when the event arrives, so the object must still exist then.
    void Add(const char* kind) { log->push_back(std::string(kind) + " " + gameObject().name); }
    Log* log;
};

// Inherits the press and click handlers along with the constructor, so a draggable object also
// reports down, up and click. That lets a test see that a drag suppresses the click, not just that
// drag events arrive.
class DragRecorder : public ClickRecorder, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    using ClickRecorder::ClickRecorder;
    void OnBeginDrag(PointerEventData& e) override {
        Add("begin");
        // Kept to show that the event carries the place of the press, which differs from where the
        // finger is once the drag begins.
        beginPress = e.pressPosition;
    }
    void OnDrag(PointerEventData& e) override {
        Add("drag");
        last = e.position;
    }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
    Vec2 beginPress{}, last{};
};

// Only drags, like a scrolling list around click-only items.
class DragOnly : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    // With no press or click handler here, a press on a child is left to the child, and this
    // object appears in the log only once a drag starts.
    explicit DragOnly(Log* log) : log(log) {}
    void OnBeginDrag(PointerEventData&) override { log->push_back("begin " + gameObject().name); }
    void OnDrag(PointerEventData&) override { log->push_back("drag " + gameObject().name); }
    void OnEndDrag(PointerEventData&) override { log->push_back("end " + gameObject().name); }
    Log* log;
};

// Logs enter and exit with the object's name, so nested objects can be told apart and their order
// checked.
class HoverRecorder : public Component, public PointerEnterHandler, public PointerExitHandler {
public:
    explicit HoverRecorder(Log* log) : log(log) {}
    void OnPointerEnter(PointerEventData&) override { log->push_back("enter " + gameObject().name); }
    void OnPointerExit(PointerEventData&) override { log->push_back("exit " + gameObject().name); }
    Log* log;
};

// Screen: 1080 x 1920 at scale 1, so canvas units are pixels from the centre (540, 960).
class EventScene : public ::testing::Test {
protected:
    void SetUp() override { canvas = scene.MakeCanvas(); }
    // A null parent means the canvas itself. The default box reaches 100 units to each side of its
    // centre, so for a box at {0, 0} a finger at x = 80 is still on it and one at x = 400 is off
    // it.
    Image* Box(const char* name, Vec2 at, Vec2 size = {200, 200}, GameObject* parent = nullptr) {
        return scene.MakeImage(parent ? parent : &canvas->gameObject(), name, at, size);
    }
    // The harness takes screen pixels, so {300, 0} becomes {840, 960}. This holds only while the
    // canvas stays at scale 1 on a 1080 x 1920 screen.
    static Vec2 Screen(Vec2 canvasPoint) { return canvasPoint + Vec2{540, 960}; }
    void Tap(Vec2 p, int finger = 0) { scene.harness.Tap(Screen(p), finger); }
    // Down, moves in steps to the end point, up.
    void Slide(Vec2 from, Vec2 to, int steps, int finger = 0) {
        // Each change gets its own frame. Without the Step in between, press, moves and release
        // would fall into one frame and the count of drag events would no longer follow from the
        // steps.
        scene.harness.TouchDown(finger, Screen(from));
        scene.harness.Step();
        // Starts at 1 because step 0 is the press itself. From {0, 0} to {60, 0} in 3 steps the
        // finger stops at 20, 40 and 60. The casts avoid integer division, which would give 0 for
        // every step but the last.
        for (int i = 1; i <= steps; ++i) {
            scene.harness.TouchMove(finger,
                                    Screen(Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps))));
            scene.harness.Step();
        }
        scene.harness.TouchUp(finger, Screen(to));
        scene.harness.Step();
    }
    Log log; // outlives the scene's components
    UiScene scene;
    Canvas* canvas = nullptr;
};

// Both boxes record into the same log, so an event sent to A as well would show up. The click
// comes last, after the release.
TEST_F(EventScene, TapClicksTheObjectUnderTheFinger) {
    Box("A", {-300, 0})->gameObject().AddComponent<ClickRecorder>(&log);
    Box("B", {300, 0})->gameObject().AddComponent<ClickRecorder>(&log);
    Tap({300, 0});
    EXPECT_EQ(log, (Log{"down B", "up B", "click B"}));
}

// The tap at {10, 10} lies within the 100 x 50 label, which has no handler of its own. The event
// climbs to the panel, and the log names the object that handled it rather than the one that was
// hit.
TEST_F(EventScene, PressOnChildBubblesToTheHandlingParent) {
    Image* parent = Box("Panel", {0, 0}, {400, 400});
    parent->gameObject().AddComponent<ClickRecorder>(&log);
    Box("Label", {0, 0}, {100, 50}, &parent->gameObject());
    Tap({10, 10});
    EXPECT_EQ(log, (Log{"down Panel", "up Panel", "click Panel"}));
}

TEST_F(EventScene, ReleaseDecidesBetweenClickAndNoClick) {
    struct Case {
        const char* name;
        Vec2 from, to;
        bool dragHandler;
        Log expected;
    };
    // The threshold is 10 px. A move of {6, 5} is about 7.8 px long and stays a tap, while the 60
    // px slide goes 20 px per step, so its first step already yields both begin and drag and the
    // three steps give three drags. On release, up comes before end.
    const Case cases[] = {
        {"wobble under the threshold still clicks", {0, 0}, {6, 5}, false, {"down A", "up A", "click A"}},
        {"slide without drag handler, back over A, clicks", {0, 0}, {80, 0}, false, {"down A", "up A", "click A"}},
        {"released off the object does not click", {0, 0}, {400, 0}, false, {"down A", "up A"}},
        {"a drag of the same object never clicks",
         {0, 0},
         {60, 0},
         true,
         {"down A", "begin A", "drag A", "drag A", "drag A", "up A", "end A"}},
        {"a short move on a draggable still clicks", {0, 0}, {3, 0}, true, {"down A", "up A", "click A"}},
    };
    for (const Case& c : cases) {
        log.clear();
        Image* a = Box("A", {0, 0});
        if (c.dragHandler) a->gameObject().AddComponent<DragRecorder>(&log);
        else a->gameObject().AddComponent<ClickRecorder>(&log);
        Slide(c.from, c.to, 3);
        EXPECT_EQ(log, c.expected) << c.name;
        // Removed at once so the next case's box is the only one at that place. Both are called
        // "A", so events from a leftover box could not be told from the new one's.
        scene.engine().DestroyImmediate(&a->gameObject());
    }
}

TEST_F(EventScene, DragReportsPressAndFollowsTheFinger) {
    auto* d = Box("A", {0, 0})->gameObject().AddComponent<DragRecorder>(&log);
    scene.harness.TouchDown(0, Screen({0, 0}));
    scene.harness.Step();
    scene.harness.TouchMove(0, Screen({5, 0}));
    scene.harness.Step();
    EXPECT_EQ(log, (Log{"down A"})) << "5 px is under the 10 px threshold";
    // One move both crosses the threshold and leaves the box, whose edge is at x = 100. Begin and
    // the first drag therefore arrive in the same frame, and the object keeps the drag although
    // the finger is no longer over it.
    scene.harness.TouchMove(0, Screen({250, 0}));
    scene.harness.Step();
    EXPECT_EQ(log, (Log{"down A", "begin A", "drag A"}));
    EXPECT_EQ(d->beginPress, Screen({0, 0}));
    EXPECT_EQ(d->last, Screen({250, 0})) << "the drag goes on outside the object";
    scene.harness.Step(); // held still: no drag event
    EXPECT_EQ(log.size(), 3u);
    scene.harness.TouchUp(0);
    scene.harness.Step();
    // Only the last entry is checked, since the release also logs an up before the end.
    EXPECT_EQ(log.back(), "end A");
}

TEST_F(EventScene, DragOfAParentTakesThePressAwayFromAClickableChild) {
    Image* list = Box("List", {0, 0}, {600, 600});
    list->gameObject().AddComponent<DragOnly>(&log);
    Box("Item", {0, 0}, {200, 100}, &list->gameObject())->gameObject().AddComponent<ClickRecorder>(&log);
    // The finger moves 20 px and then 40 px up. The first step starts the list's drag, and the
    // item gets its up right then, between begin and the first drag, so lifting the finger later
    // brings neither another up nor a click.
    Slide({0, 0}, {0, 40}, 2);
    EXPECT_EQ(log, (Log{"down Item", "begin List", "up Item", "drag List", "drag List", "end List"}));
}

TEST_F(EventScene, CancelledTouchReleasesWithoutClick) {
    Box("A", {0, 0})->gameObject().AddComponent<ClickRecorder>(&log);
    scene.harness.TouchDown(0, Screen({0, 0}));
    scene.harness.Step();
    // The touch is still over the box, where an ordinary lift would have clicked. The up is still
    // sent, so a handler that reacted to the down can undo it.
    scene.harness.TouchCancel(0);
    scene.harness.Step();
    EXPECT_EQ(log, (Log{"down A", "up A"}));
}

TEST_F(EventScene, TwoFingersPressTwoButtonsIndependently) {
    int clicksA = 0, clicksB = 0;
    auto* a = Box("A", {-300, 0})->gameObject().AddComponent<Button>();
    auto* b = Box("B", {300, 0})->gameObject().AddComponent<Button>();
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });
    scene.harness.TouchDown(0, Screen({-300, 0}));
    // Both presses fall into one frame, and the finger pressed last is lifted first. A press
    // stored once for all fingers, instead of per finger, would credit the click to the wrong
    // button or lose it.
    scene.harness.TouchDown(1, Screen({300, 0}));
    scene.harness.Step();
    scene.harness.TouchUp(1);
    scene.harness.Step();
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 0) << "finger 0 is still down";
    scene.harness.TouchUp(0);
    scene.harness.Step();
    EXPECT_EQ(clicksA, 1);
}

TEST_F(EventScene, ButtonClicksOnlyWhenInteractable) {
    struct Case {
        const char* name;
        bool interactable, groupInteractable, enabled;
        int clicks;
    };
    // Each of the last three rows switches off exactly one condition, so every one of them is
    // shown to stop the click by itself.
    const Case cases[] = {
        {"plain", true, true, true, 1},
        {"not interactable", false, true, true, 0},
        {"group not interactable", true, false, true, 0},
        {"button disabled", true, true, false, 0},
    };
    for (const Case& c : cases) {
        Image* image = Box("Button", {0, 0});
        auto* group = image->gameObject().AddComponent<CanvasGroup>();
        group->interactable = c.groupInteractable;
        auto* button = image->gameObject().AddComponent<Button>();
        button->interactable = c.interactable;
        button->SetEnabled(c.enabled);
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        Tap({0, 0});
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // The tap has already ended, so a fresh press is needed to ask about a finger that is
        // down. A button that refuses clicks must still stop the touch from reaching what lies
        // behind the interface.
        scene.harness.TouchDown(0, Screen({0, 0}));
        scene.harness.Step();
        EXPECT_TRUE(scene.events->IsPointerOverGameObject(0)) << c.name << ": it still blocks the touch";
        scene.harness.TouchUp(0);
        scene.harness.Step();
        // The listener refers to this round's clicks counter, so the button goes before the
        // counter leaves scope.
        scene.engine().DestroyImmediate(&image->gameObject());
    }
}

TEST_F(EventScene, ClickListenerMayDestroyTheButton) {
    Image* image = Box("Button", {0, 0});
    auto* button = image->gameObject().AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] {
        ++clicks;
        // Called while the button is still running its listeners. The second listener must run all
        // the same: a count of 1 would mean the list was cut short, and 4 that the button survived
        // to the second tap.
        scene.engine().Destroy(&image->gameObject());
    });
    button->onClick.AddListener([&] { ++clicks; });
    Tap({0, 0});
    Tap({0, 0});
    EXPECT_EQ(clicks, 2) << "both listeners of the first tap; the second finds nothing";
}

TEST_F(EventScene, EnterAndExitFollowTheFinger) {
    Image* panel = Box("Panel", {0, 0}, {600, 600});
    panel->gameObject().AddComponent<HoverRecorder>(&log);
    // The icon covers x from 150 to 250 inside the panel, which reaches 300. Moving onto it enters
    // the icon without leaving the panel, because the panel is its parent. Going on to the far box
    // exits the icon first, then the panel, and only then enters the new object.
    Box("Icon", {200, 0}, {100, 100}, &panel->gameObject())->gameObject().AddComponent<HoverRecorder>(&log);
    Box("Far", {0, 600})->gameObject().AddComponent<HoverRecorder>(&log);
    scene.harness.TouchDown(0, Screen({0, 0}));
    scene.harness.Step();
    scene.harness.TouchMove(0, Screen({200, 0}));
    scene.harness.Step();
    scene.harness.TouchMove(0, Screen({0, 600}));
    scene.harness.Step();
    scene.harness.TouchUp(0);
    scene.harness.Step();
    EXPECT_EQ(log, (Log{"enter Panel", "enter Icon", "exit Icon", "exit Panel", "enter Far", "exit Far"}));
}

TEST_F(EventScene, PressTintsTheButtonGraphic) {
    Image* image = Box("Button", {0, 0});
    auto* button = image->gameObject().AddComponent<Button>();
    // With no fade the tint reaches its target within the stepped frame, which is what allows
    // exact comparison of colours below.
    button->colors.fadeDuration = 0.0f;
    scene.harness.TouchDown(0, Screen({0, 0}));
    scene.harness.Step();
    EXPECT_EQ(image->GetTint(), button->colors.pressedColor);
    scene.harness.TouchMove(0, Screen({400, 0}));
    scene.harness.Step();
    EXPECT_EQ(image->GetTint(), button->colors.normalColor) << "slid off: not pressed any more";
    scene.harness.TouchMove(0, Screen({0, 0}));
    scene.harness.Step();
    EXPECT_EQ(image->GetTint(), button->colors.pressedColor) << "back over it while still down";
    scene.harness.TouchUp(0);
    scene.harness.Step();
    EXPECT_EQ(image->GetTint(), button->colors.normalColor);
    // The group is added to a button already in use, so the change has to be noticed on a later
    // frame without any touch.
    image->gameObject().AddComponent<CanvasGroup>()->interactable = false;
    scene.harness.Step();
    EXPECT_EQ(image->GetTint(), button->colors.disabledColor);
}

TEST_F(EventScene, TintFadesOverRealTime) {
    Image* image = Box("Button", {0, 0});
    auto* button = image->gameObject().AddComponent<Button>();
    button->colors.fadeDuration = 0.1f;
    scene.harness.TouchDown(0, Screen({0, 0}));
    // Stops partway through the 0.1 s fade, so the red channel must lie strictly between its
    // starting 1 and the pressed colour. Running 0.2 s more is twice the whole fade, enough to
    // reach the end.
    scene.harness.Step(2);
    const float mid = image->GetTint().r;
    EXPECT_LT(mid, 1.0f);
    EXPECT_GT(mid, button->colors.pressedColor.r);
    scene.harness.RunSeconds(0.2f);
    EXPECT_NEAR(image->GetTint().r, button->colors.pressedColor.r, 1e-5f);
}

// "Is this finger over the interface", through a finger's life.
TEST_F(EventScene, PointerOverInterfaceFollowsEachFinger) {
    Image* button = Box("Button", {0, 0});
    Image* passThrough = Box("Decor", {0, 500});
    passThrough->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EventSystem& es = *scene.events;

    // Three fingers land in one frame: on the button, on empty screen and on the graphic that
    // ignores touches. Each must get its own answer.
    scene.harness.TouchDown(0, Screen({0, 0}));
    scene.harness.TouchDown(1, Screen({400, -600}));
    scene.harness.TouchDown(2, Screen({0, 500}));
    scene.harness.Step();
    EXPECT_TRUE(es.IsPointerOverGameObject(0));
    EXPECT_EQ(es.GetHitObject(0), &button->gameObject());
    EXPECT_FALSE(es.IsPointerOverGameObject(1)) << "empty screen";
    EXPECT_FALSE(es.IsPointerOverGameObject(2)) << "graphic that lets touches through";
    EXPECT_FALSE(es.IsPointerOverGameObject(7)) << "no such finger";

    scene.harness.TouchMove(0, Screen({0, -600}));
    scene.harness.Step();
    EXPECT_FALSE(es.IsPointerOverGameObject(0)) << "slid off the button";
    scene.harness.TouchMove(0, Screen({0, 0}));
    scene.harness.Step();
    EXPECT_TRUE(es.IsPointerOverGameObject(0));
    scene.harness.TouchUp(0);
    scene.harness.Step();
    EXPECT_TRUE(es.IsPointerOverGameObject(0)) << "the lifting frame still counts";
    scene.harness.Step();
    EXPECT_FALSE(es.IsPointerOverGameObject(0)) << "lifted";

    scene.harness.TouchDown(0, Screen({0, 0}));
    scene.harness.Step();
    // The finger does not move here, so the answer has to be worked out again each frame rather
    // than only on a touch change.
    button->gameObject().SetActive(false);
    scene.harness.Step();
    EXPECT_FALSE(es.IsPointerOverGameObject(0)) << "the button went away under the finger";
    es.enabled = false;
    // The button is back under a finger that is still down, so the disabled event system alone
    // accounts for the answer below.
    button->gameObject().SetActive(true);
    scene.harness.Step();
    EXPECT_FALSE(es.IsPointerOverGameObject(0)) << "event system off";
}

TEST(EventSystemStart, AnswersForTouchesSeenBeforeItExisted) {
    // Built without UiScene, because the test needs a touch to be read while no event system
    // exists yet.
    EngineHarness harness;
    Engine& engine = harness.GetEngine();
    engine.GetSystem<RenderSystem>().SetBackend(std::make_unique<NullRenderBackend>());
    engine.GetSystem<RenderSystem>().SetScreenSize(1080, 1920);
    harness.TouchDown(0, {540, 960});
    harness.Step();
    ASSERT_EQ(engine.FindSystem<EventSystem>(), nullptr);
    // The interface appears between frames, after this frame's touches were read.
    GameObject* canvasObject = engine.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* box = engine.CreateObject("Box", canvasObject);
    // Only the size is set, so the test counts on the default anchors and position to put the box
    // under the touch at the screen's centre.
    box->AddComponent<RectTransform>()->sizeDelta = {100, 100};
    box->AddComponent<Image>();
    ASSERT_NE(engine.FindSystem<EventSystem>(), nullptr) << "a canvas brings an event system";
    // Asked before any frame has run with the new canvas, so the answer must come from the touch
    // read in the earlier Step. The same question after the next Step shows that it stays true.
    EXPECT_TRUE(EventSystem::Get().IsPointerOverGameObject(0));
    harness.Step();
    EXPECT_TRUE(EventSystem::Get().IsPointerOverGameObject(0));
}

} // namespace
