/*
 * Feeds hand-made SDL key and text events to the mapper and checks what the engine shows after the
 * next frame. Presses and releases are read from the input system, typed characters from the event
 * system. A frame has to run between Handle and the check, and the down state and the typed text
 * last for one frame only.
 */
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/EventSystem.h"
#include "platform/desktop/SdlInputMapper.h"
#include <SDL2/SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The event starts zeroed, so fields not set here are 0. SDL marks the repeated presses of a held
// key with a non-zero repeat.
SDL_Event Key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event Typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies one byte less than the buffer holds. As the event was zeroed, the last byte stays a
    // terminator even for a text that is too long.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

} // namespace

// Keys reach the engine's input, typed text its event system (the level jump field, F1).
class SdlInputKeysTest : public ::testing::Test {
protected:
    SdlInputKeysTest() : input(engine.GetSystem<eng::Input>()), mapper(engine, input) {
        mapper.SetSizes(100, 200, 100, 200);
    }
    void Frame() { engine.Frame(1.0f / 60.0f); }

    // Members are built in the order they are declared: input refers into engine and mapper takes
    // both, so engine must stay first.
    eng::Engine engine;
    eng::Input& input;
    eng::SdlInputMapper mapper;
};

TEST_F(SdlInputKeysTest, KnownKeysAreQueuedAndRepeatsIgnored) {
    struct Case {
        SDL_Keycode sdl;
        eng::KeyCode key;
    };
    // The letters and digits are tried at both ends of their ranges. Return and the keypad's Enter
    // arrive as the same engine key.
    const Case cases[] = {{SDLK_F1, eng::KeyCode::F1},
                          {SDLK_F12, eng::KeyCode::F12},
                          {SDLK_a, eng::KeyCode::A},
                          {SDLK_z, eng::KeyCode::Z},
                          {SDLK_0, eng::KeyCode::Alpha0},
                          {SDLK_9, eng::KeyCode::Alpha9},
                          {SDLK_BACKSPACE, eng::KeyCode::Backspace},
                          {SDLK_RETURN, eng::KeyCode::Return},
                          {SDLK_KP_ENTER, eng::KeyCode::Return},
                          {SDLK_ESCAPE, eng::KeyCode::Escape},
                          {SDLK_LEFT, eng::KeyCode::LeftArrow}};
    for (const Case& c : cases) {
        mapper.Handle(Key(SDL_KEYDOWN, c.sdl));
        Frame();
        EXPECT_TRUE(input.GetKeyDown(c.key)) << static_cast<int>(c.sdl);
        // The repeat must not count as a new press, yet the key still reads as held until its
        // release.
        mapper.Handle(Key(SDL_KEYDOWN, c.sdl, true));
        Frame();
        EXPECT_FALSE(input.GetKeyDown(c.key)) << "a held key repeats no press";
        EXPECT_TRUE(input.GetKey(c.key));
        mapper.Handle(Key(SDL_KEYUP, c.sdl));
        Frame();
        EXPECT_TRUE(input.GetKeyUp(c.key));
    }
}

TEST_F(SdlInputKeysTest, TypedTextGoesToTheEventSystem) {
    mapper.Handle(Typed("1"));
    mapper.Handle(Typed("2"));
    Frame();
    EXPECT_EQ(eng::EventSystem::Get().TypedText(), "12");
    // Two texts within one frame are joined in order; a frame without new text leaves the string
    // empty.
    Frame();
    EXPECT_EQ(eng::EventSystem::Get().TypedText(), "");
}
