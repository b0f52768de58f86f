/*
 * Plays browser touch and mouse events into WebInputMapper and reads the result back from the
 * engine's Input. The mapper turns CSS positions into drawable pixels and browser identifiers into
 * small finger ids, and the engine shows the queued changes when Frame runs. Tests therefore send
 * events, run a frame and then look at phases and positions. The table of odd events builds its
 * own engine for each case, while the other behaviour tests share a fixture.
 */
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "platform/web/WebInputMapper.h"
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using eng::TouchPhase;
using eng::Vec2;
using eng::WebInputMapper;
using Phase = eng::WebInputMapper::Phase;

namespace {

// Members are built in the order they are declared, and each initializer uses the one before: the
// engine provides the input, and the mapper is bound to that input. Keep this order.
class WebInputMapperTest : public ::testing::Test {
protected:
    // Two drawable pixels per CSS pixel, so the CSS point (100, 100) is expected at (200, 1688 -
    // 200) = (200, 1488) throughout these tests.
    WebInputMapperTest() { mapper.SetSizes(390.0, 844.0, 780, 1688); }
    void Frame() { engine.Frame(1.0f / 60.0f); }
    // Gives null when the current frame has no touch with this id, so tests assert on it before
    // reading a finger that may be missing.
    const eng::Touch* Finger(int id) { return input.FindTouch(id); }

    eng::Engine engine;
    eng::Input& input = engine.GetSystem<eng::Input>();
    WebInputMapper mapper{input};
};

// The page counts y downwards and the engine upwards, so y is scaled and then taken from the
// drawable height.
TEST_F(WebInputMapperTest, CssPositionsBecomeDrawablePixelsFromTheBottomLeft) {
    struct Case {
        const char* name;
        double cssW, cssH;
        int pixelW, pixelH;
        double x, y;
        Vec2 expected;
    };
    // For the inside point, x is 100.5 * 2 = 201 and y is 1688 - 200.25 * 2 = 1287.5. At 2.625 the
    // scale comes from the real sizes, 1082 / 412, so the middle of the page lands on the middle
    // of the drawable. With all sizes 0 the scale is 1 and the height counts as 1, which gives y =
    // 1 - 7 = -6.
    const Case cases[] = {
        {"top-left corner", 390, 844, 780, 1688, 0, 0, {0, 1688}},
        {"bottom-right corner", 390, 844, 780, 1688, 390, 844, {780, 0}},
        {"inside, ratio 2", 390, 844, 780, 1688, 100.5, 200.25, {201, 1287.5}},
        {"ratio 1", 800, 600, 800, 600, 10, 20, {10, 580}},
        {"ratio 3", 360, 780, 1080, 2340, 120, 390, {360, 1170}},
        {"ratio 2.625 (rounded backing store)", 412, 915, 1082, 2402, 206, 457.5, {541, 1201}},
        {"canvas not laid out yet maps one to one", 0, 0, 0, 0, 5, 7, {5, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mapper of its own for each row, so the fixture's sizes play no part.
        WebInputMapper m(input);
        m.SetSizes(c.cssW, c.cssH, c.pixelW, c.pixelH);
        const Vec2 p = m.ToPixels(c.x, c.y);
        EXPECT_NEAR(p.x, c.expected.x, 0.01f);
        EXPECT_NEAR(p.y, c.expected.y, 0.01f);
    }
}

// Events a browser may send that no finger made: each leaves the engine's touches finite and whole.
TEST(WebInputMapperOddEvents, NoPositionIsNaNAndNoFingerIsLeftHeld) {
    const double nan = std::nan("");
    // One browser event. The id is used for touches only; the mouse calls take no identifier, so
    // mouse rows just put 0 there.
    struct Step {
        bool mouse;
        Phase phase;
        long id;
        double x, y;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int fingersDown;     // the mapper's count after the steps
        bool fingerZero;     // the engine sees finger 0 after the first frame
        Vec2 lastPosition{}; // finger 0's position after the steps, when seen
    };
    // A start with a bad position is refused whole, and its later moves and end then match no
    // finger. Once a finger is down, a bad move is dropped, while a bad end or cancel still lifts
    // it at its last good place. Huge positions are held to a million CSS pixels, so 1e300 becomes
    // 2e6 at ratio 2. Negative and extreme identifiers are ordinary ones: -1 comes first and takes
    // finger 0.
    const Case cases[] = {
        {"a NaN start is no touch", {{false, Phase::Start, 7, nan, 10}}, 0, false},
        {"and its end finds no finger",
         {{false, Phase::Start, 7, 10, nan}, {false, Phase::Move, 7, 20, 20}, {false, Phase::End, 7, 20, 20}},
         0,
         false},
        {"a NaN move is dropped",
         {{false, Phase::Start, 7, 100, 100}, {false, Phase::Move, 7, nan, nan}},
         1,
         true,
         {200, 1488}},
        {"a NaN end ends where the finger was",
         {{false, Phase::Start, 7, 100, 100}, {false, Phase::Move, 7, 110, 100}, {false, Phase::End, 7, nan, 3}},
         0,
         true,
         {220, 1488}},
        {"an infinite cancel ends where the finger was",
         {{false, Phase::Start, 7, 100, 100}, {false, Phase::Cancel, 7, HUGE_VAL, 0}},
         0,
         true,
         {200, 1488}},
        {"far off is held finite", {{false, Phase::Start, 7, 1e300, -1e300}}, 1, true, {2e6f, 1688 + 2e6f}},
        {"the same start twice is one finger",
         {{false, Phase::Start, 7, 100, 100}, {false, Phase::Start, 7, 100, 100}},
         1,
         true,
         {200, 1488}},
        {"odd ids",
         {{false, Phase::Start, -1, 1, 1},
          {false, Phase::Start, LONG_MAX, 2, 2},
          {false, Phase::Start, LONG_MIN, 3, 3},
          {false, Phase::End, -1, 1, 1},
          {false, Phase::End, LONG_MAX, 2, 2},
          {false, Phase::End, LONG_MIN, 3, 3}},
         0,
         true,
         {2, 1686}},
        {"an end never started", {{false, Phase::End, 99, 1, 1}, {false, Phase::Cancel, 98, nan, nan}}, 0, false},
        {"a NaN mouse press is no touch", {{true, Phase::Start, 0, nan, nan}}, 0, false},
        {"a NaN mouse move is dropped, its release keeps the place",
         {{true, Phase::Start, 0, 10, 10}, {true, Phase::Move, 0, nan, 1}, {true, Phase::End, 0, nan, nan}},
         0,
         true,
         {20, 1668}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, so that no finger or frame state carries over from the row
        // before.
        eng::Engine engine;
        eng::Input& input = engine.GetSystem<eng::Input>();
        WebInputMapper m(input);
        m.SetSizes(390.0, 844.0, 780, 1688);
        bool seen = false;
        Vec2 position{};
        // Runs one frame, checks that each touch it shows is finite, and notes where finger 0 is.
        // The note stays after the finger has gone, which is how rows that end with no finger down
        // can still check its last position.
        auto frame = [&] {
            engine.Frame(1.0f / 60.0f);
            for (int i = 0; i < input.TouchCount(); ++i) {
                const eng::Touch& t = input.GetTouch(i);
                EXPECT_TRUE(std::isfinite(t.position.x) && std::isfinite(t.position.y));
                EXPECT_TRUE(std::isfinite(t.deltaPosition.x) && std::isfinite(t.deltaPosition.y));
            }
            if (const eng::Touch* t = input.FindTouch(0)) {
                seen = true;
                position = t->position;
            }
        };
        for (const Step& s : c.steps) {
            if (!s.mouse) m.Touch(s.phase, s.id, s.x, s.y);
            else if (s.phase == Phase::Start) m.MouseDown(0, s.x, s.y);
            else if (s.phase == Phase::Move) m.MouseMove(s.x, s.y);
            else m.MouseUp(0, s.x, s.y);
            // One frame after each step, so a bad value is caught in the frame that would first
            // show it.
            frame();
        }
        // An ended or cancelled finger is still listed in the frame that reports it. These extra
        // frames let it drop out before the count is compared with 0.
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(m.FingersDown(), c.fingersDown);
        EXPECT_EQ(seen, c.fingerZero);
        if (c.fingerZero) {
            EXPECT_NEAR(position.x, c.lastPosition.x, 0.01f);
            EXPECT_NEAR(position.y, c.lastPosition.y, 0.01f);
        }
        if (c.fingersDown == 0) {
            EXPECT_EQ(input.TouchCount(), 0);
        }
    }
}

// A page size that is not a positive finite number cannot give a scale, and dividing by it would
// spread NaN or infinity into later positions. Both axes fall back to 1 although the drawable size
// here is usable.
TEST(WebInputMapperOddEvents, SizesThatAreNoSizesMapOneToOne) {
    eng::Engine engine;
    eng::Input& input = engine.GetSystem<eng::Input>();
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 0.0, -5.0}) {
        WebInputMapper m(input);
        m.SetSizes(bad, bad, 780, 1688);
        EXPECT_EQ(m.PixelsPerCssX(), 1.0f) << bad;
        EXPECT_EQ(m.PixelsPerCssY(), 1.0f) << bad;
    }
}

TEST_F(WebInputMapperTest, ATouchGoesDownMovesAndUpAsFingerZero) {
    mapper.Touch(Phase::Start, 4711, 100, 100);
    Frame();
    ASSERT_NE(Finger(0), nullptr);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_EQ(Finger(0)->position, (Vec2{200, 1488}));
    mapper.Touch(Phase::Move, 4711, 110, 90);
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Moved);
    // Ten CSS pixels to the right and ten up the page are (20, 20) in drawable pixels; the smaller
    // page y is a larger engine y.
    EXPECT_EQ(Finger(0)->deltaPosition, (Vec2{20, 20}));
    mapper.Touch(Phase::End, 4711, 110, 90);
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    // The Ended phase lasts one frame, so the touch is gone only after this one.
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_EQ(mapper.FingersDown(), 0);
}

// Finger ids are handed out from the lowest free one: 900 becomes 0 and 3 becomes 1. Lifting 900
// frees id 0 while the other finger keeps id 1, as renumbering it would look to the game like a
// jump.
TEST_F(WebInputMapperTest, SeveralFingersKeepTheirOwnIdsAndFreedIdsAreReused) {
    mapper.Touch(Phase::Start, 900, 10, 10);
    mapper.Touch(Phase::Start, 3, 20, 20);
    Frame();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(Finger(0)->position, mapper.ToPixels(10, 10));
    EXPECT_EQ(Finger(1)->position, mapper.ToPixels(20, 20));
    mapper.Touch(Phase::End, 900, 10, 10);
    mapper.Touch(Phase::Move, 3, 25, 25);
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Moved);
    // The browser may hand out the same identifier again; the free finger id 0 is taken.
    mapper.Touch(Phase::Start, 900, 30, 30);
    // Two frames, because the first one reports the new finger as Began and only the second as
    // Stationary.
    Frame();
    Frame();
    ASSERT_NE(Finger(0), nullptr);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Stationary);
    EXPECT_EQ(Finger(0)->position, mapper.ToPixels(30, 30));
    EXPECT_EQ(mapper.FingersDown(), 2);
}

// A cancel must stay distinct from an end, so that a game can tell an interrupted touch from a
// finished one.
TEST_F(WebInputMapperTest, TouchCancelEndsTheFingerAsCanceled) {
    mapper.Touch(Phase::Start, 1, 10, 10);
    Frame();
    mapper.Touch(Phase::Cancel, 1, 12, 12);
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Canceled);
    mapper.Touch(Phase::Move, 1, 14, 14); // a late move of a finger already gone
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

// Starts beyond kFingers get no finger id and are not kept waiting for one either.
TEST_F(WebInputMapperTest, MoreFingersThanTheEngineFollowsAreLeftOut) {
    for (int i = 0; i < WebInputMapper::kFingers + 2; ++i) mapper.Touch(Phase::Start, 100 + i, i, i);
    Frame();
    EXPECT_EQ(input.TouchCount(), WebInputMapper::kFingers);
    EXPECT_EQ(mapper.FingersDown(), WebInputMapper::kFingers);
    // The ones left out send their moves and ends too: nothing happens.
    mapper.Touch(Phase::Move, 100 + WebInputMapper::kFingers, 1, 1);
    mapper.Touch(Phase::End, 100 + WebInputMapper::kFingers + 1, 1, 1);
    Frame();
    EXPECT_EQ(input.TouchCount(), WebInputMapper::kFingers);
}

// Button 0 acts as a finger with id 0, so game code that reads touches works with a mouse as well.
// Moves count only between its press and its release.
TEST_F(WebInputMapperTest, TheMainMouseButtonIsFingerZeroWhileItIsFree) {
    mapper.MouseMove(5, 5);    // no button held: nothing
    mapper.MouseDown(2, 5, 5); // not the main button
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
    mapper.MouseDown(0, 50, 60);
    mapper.MouseMove(55, 60); // same frame: the down shows first
    Frame();
    ASSERT_NE(Finger(0), nullptr);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    // The move was queued behind the press, so its position shows one frame later.
    Frame();
    EXPECT_EQ(Finger(0)->position, mapper.ToPixels(55, 60));
    mapper.Touch(Phase::Start, 7, 80, 80); // a finger while the mouse is down takes id 1
    mapper.MouseUp(2, 55, 60);             // another button's release changes nothing
    Frame();
    EXPECT_EQ(input.TouchCount(), 2);
    EXPECT_NE(Finger(1), nullptr);
    // The release carries its own position, and the finger ends there rather than at the last
    // move.
    mapper.MouseUp(0, 56, 61);
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(Finger(0)->position, mapper.ToPixels(56, 61));
}

// A press made while a touch owns id 0 is ignored for good, including its moves and its release.
// Letting any of them through would drag or lift the real finger.
TEST_F(WebInputMapperTest, TheMouseWaitsWhileATouchHoldsFingerZero) {
    mapper.Touch(Phase::Start, 7, 80, 80);
    mapper.MouseDown(0, 10, 10);
    mapper.MouseMove(12, 12);
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(Finger(0)->position, mapper.ToPixels(80, 80));
    mapper.MouseUp(0, 12, 12); // its release must not lift the finger
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Stationary);
}

// The mouse holds id 0 and the two touches ids 1 and 2. The move sent just before CancelAll must
// not be lost: finger 2 is cancelled at (95, 95), not at its start.
TEST_F(WebInputMapperTest, CancelAllLetsEveryHeldFingerGo) {
    mapper.MouseDown(0, 10, 10);
    mapper.Touch(Phase::Start, 7, 80, 80);
    mapper.Touch(Phase::Start, 8, 90, 90);
    Frame();
    mapper.Touch(Phase::Move, 8, 95, 95);
    mapper.CancelAll();
    Frame();
    // Cancelled fingers are still listed in this frame, so all three can be examined.
    ASSERT_EQ(input.TouchCount(), 3);
    for (int id = 0; id < 3; ++id) EXPECT_EQ(Finger(id)->phase, TouchPhase::Canceled) << id;
    EXPECT_EQ(Finger(2)->position, mapper.ToPixels(95, 95));
    EXPECT_EQ(mapper.FingersDown(), 0);
    // Their ends arrive later (if at all) and are ignored.
    mapper.Touch(Phase::End, 7, 80, 80);
    mapper.MouseUp(0, 10, 10);
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

// The engine shows one phase of a finger in each frame. With start and cancel both queued before
// the first frame, the start is reported first and the cancel follows in the next, so the game
// never gets a cancel for a finger it has not seen.
TEST_F(WebInputMapperTest, AFingerDownBeforeTheFrameSeesItIsStillCancelled) {
    mapper.Touch(Phase::Start, 7, 80, 80);
    mapper.CancelAll();
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

} // namespace
