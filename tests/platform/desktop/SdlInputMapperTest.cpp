/*
 * Sends made-up SDL mouse, finger and window events to the mapper and checks the touches, pauses
 * and quit requests that come out. Touches are read after a Step, while pause and quit take effect
 * inside Handle and are checked without a frame in between. The fixture's window is drawn at twice
 * its size, so mouse positions are doubled, and y is counted from the bottom instead of the top.
 * NoticeLog sits in the scene and keeps the notices in the order they came.
 */
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "platform/desktop/SdlInputMapper.h"
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <vector>

using eng::TouchPhase;
using eng::Vec2;

namespace {

// Records the notices the engine hands to components.
class NoticeLog : public eng::Component {
public:
    // One entry per call, so a notice sent twice shows up as an extra entry.
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

// SDL keeps motion and button data in different members of one union, so the type decides which
// member is filled. A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

// Finger positions are fractions of the window, 0 to 1 with y downwards, not points as for the
// mouse.
SDL_Event Contact(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

class SdlInputMapperTest : public ::testing::Test {
protected:
    SdlInputMapperTest() : input(engine.GetSystem<eng::Input>()), mapper(engine, input) {
        // A 100 x 200 point window drawn at 200 x 400 pixels.
        mapper.SetSizes(100, 200, 200, 400);
        notices = eng::GameObject::Create("log")->AddComponent<NoticeLog>();
        engine.Frame(1.0f / 60.0f);
    }
    void Step() { engine.Frame(1.0f / 60.0f); }
    // Null when no touch has this id, so tests check that before reading a touch that may be
    // missing.
    const eng::Touch* Finger(int id) { return input.FindTouch(id); }

    eng::Engine engine;
    // Refers into engine, which therefore has to be declared above it; mapper in turn uses both.
    eng::Input& input;
    eng::SdlInputMapper mapper;
    NoticeLog* notices = nullptr;
};

} // namespace

TEST_F(SdlInputMapperTest, MouseIsFingerZeroInDrawablePixelsFromTheBottom) {
    // 10 points across is 20 pixels. 20 points down is 40 pixels from the top, so 360 from the
    // bottom of the 400 pixel drawable.
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Step();
    ASSERT_NE(Finger(0), nullptr);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Finger(0)->position.x, 20.0f);
    EXPECT_FLOAT_EQ(Finger(0)->position.y, 400.0f - 40.0f);

    mapper.Handle(Mouse(SDL_MOUSEMOTION, 30, 20));
    Step();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(Finger(0)->position.x, 60.0f);

    mapper.Handle(Mouse(SDL_MOUSEBUTTONUP, 30, 20));
    Step();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    // An ended touch stays for one frame so that its phase can be read, and is gone after the
    // next.
    Step();
    EXPECT_EQ(input.TouchCount(), 0);

    // Moving with the button up is no touch at all.
    mapper.Handle(Mouse(SDL_MOUSEMOTION, 50, 50));
    Step();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(SdlInputMapperTest, MouseEventsMadeFromTouchesAreIgnored) {
    // SDL can report one contact both as a finger and as a mouse; taking both would count it
    // twice.
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID));
    Step();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(SdlInputMapperTest, TouchFingersTakeTheLowestFreeIds) {
    // SDL's ids are arbitrary numbers, while the engine's start at 0 and are given in order of
    // contact: a becomes 0 and b becomes 1.
    const SDL_FingerID a = 9001, b = 77, c = 123456789;
    mapper.Handle(Contact(SDL_FINGERDOWN, a, 0.5f, 0.25f));
    mapper.Handle(Contact(SDL_FINGERDOWN, b, 0.1f, 0.1f));
    Step();
    ASSERT_NE(Finger(0), nullptr);
    ASSERT_NE(Finger(1), nullptr);
    // Half of 200 pixels is 100. A quarter of the way down 400 pixels leaves 300 below.
    EXPECT_FLOAT_EQ(Finger(0)->position.x, 100.0f);
    EXPECT_FLOAT_EQ(Finger(0)->position.y, 300.0f);

    mapper.Handle(Contact(SDL_FINGERUP, a, 0.5f, 0.25f));
    mapper.Handle(Contact(SDL_FINGERMOTION, b, 0.2f, 0.1f));
    Step();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Moved);
    // Lets the ended touch go, so that id 0 is free before the next contact lands.
    Step();
    // Finger 0 is free again: the next contact takes it, not id 2.
    mapper.Handle(Contact(SDL_FINGERDOWN, c, 0.9f, 0.9f));
    Step();
    ASSERT_NE(Finger(0), nullptr);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_EQ(Finger(2), nullptr);
}

TEST_F(SdlInputMapperTest, MouseWaitsWhileATouchHoldsFingerZero) {
    mapper.Handle(Contact(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    // Taken as a touch, this press would stand at x = 20 and share id 0 with the finger already
    // down.
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Step();
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Finger(0)->position.x, 100.0f) << "the touch, not the mouse";
}

TEST_F(SdlInputMapperTest, FocusAndMinimisingArePauseNotices) {
    // Within this test the name hides the fixture's Step(). No frame is needed here, since the
    // pause state changes inside Handle.
    struct Step {
        Uint8 event;
        bool paused;
    };
    // Lost focus and a minimised window are separate reasons to pause, and the engine resumes only
    // when neither is left. After the first two events RESTORED clears one reason, so the pause
    // lasts until FOCUS_GAINED. The second FOCUS_GAINED changes nothing. In the last two rows
    // focus is still held, so RESTORED alone resumes. Seven events thus give four notices.
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, true},    {SDL_WINDOWEVENT_MINIMIZED, true},     {SDL_WINDOWEVENT_RESTORED, true},
        {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_MINIMIZED, true},
        {SDL_WINDOWEVENT_RESTORED, false},
    };
    for (const Step& s : steps) {
        mapper.Handle(Window(s.event));
        EXPECT_EQ(mapper.Paused(), s.paused) << "after event " << int(s.event);
        EXPECT_EQ(engine.IsPaused(), s.paused) << "after event " << int(s.event);
    }
    const std::vector<std::string> expected = {"pause", "resume", "pause", "resume"};
    EXPECT_EQ(notices->seen, expected) << "one notice per change";
}

TEST_F(SdlInputMapperTest, PausingCancelsTheFingersOnTheScreen) {
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Step();
    // The finger is still down when focus goes. It has to end as Canceled, not Ended, so that the
    // game does not take it for a finished tap.
    mapper.Handle(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Step();
    ASSERT_NE(Finger(0), nullptr);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Canceled);
    // The button comes up while unfocused: nothing more for finger 0.
    mapper.Handle(Mouse(SDL_MOUSEBUTTONUP, 10, 10));
    Step();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(SdlInputMapperTest, ClosingTheWindowIsOneQuitNotice) {
    // Closing the last window makes SDL send a close event and then SDL_QUIT. Handle accepts both,
    // but only one may reach the components as a notice.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(mapper.Handle(Window(SDL_WINDOWEVENT_CLOSE)));
    EXPECT_TRUE(mapper.Handle(quit));
    EXPECT_TRUE(mapper.QuitSeen());
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(notices->seen, std::vector<std::string>{"quit"});
}

// Reading the flag also clears it, so a second call returns false until another size change
// arrives.
TEST_F(SdlInputMapperTest, ResizesAreReportedOnce) {
    EXPECT_FALSE(mapper.TakeResized());
    mapper.Handle(Window(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_TRUE(mapper.TakeResized());
    EXPECT_FALSE(mapper.TakeResized());
}
