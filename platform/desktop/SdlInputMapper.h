#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

union SDL_Event;

namespace eng {

class Engine;
class Input;

// Turns SDL events into the engine's touches and notices. The left mouse
// button is finger 0 (down = began, motion while down = moved, up = ended);
// touch-screen fingers take the lowest free id, so a lone touch is finger 0
// as on a phone. Positions go to drawable pixels, origin bottom-left.
// Closing the window is the quit notice; losing focus or being minimised is
// the pause notice (false again once focused and restored), which also
// cancels the fingers on the screen.
class SdlInputMapper {
public:
    SdlInputMapper(Engine& engine, Input& input);

    // Window size in points and drawable size in pixels (they differ on high-DPI screens).
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // Feeds one event. True when it was the quit notice.
    bool Handle(const SDL_Event& event);
    bool QuitSeen() const { return quit; }
    bool Paused() const { return focusLost || minimized; }
    // True once for each resize seen since the last call.
    bool TakeResized();

private:
    static constexpr int kFingers = 10;
    static constexpr int64_t kFree = INT64_MIN;
    static constexpr int64_t kMouse = INT64_MIN + 1;

    int Claim(int64_t key);
    int Find(int64_t key) const;
    void Release(int slot) { slots[static_cast<std::size_t>(slot)] = kFree; }
    void UpdatePause(bool wasPaused);
    float ScaleX() const;
    float ScaleY() const;

    Engine& engine;
    Input& input;
    std::array<int64_t, kFingers> slots;
    int windowWidth = 1;
    int windowHeight = 1;
    int drawableWidth = 1;
    int drawableHeight = 1;
    bool focusLost = false;
    bool minimized = false;
    bool quit = false;
    bool resized = false;
};

} // namespace eng
