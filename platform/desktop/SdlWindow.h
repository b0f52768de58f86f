#pragma once
#include <string>

struct SDL_Window;

namespace eng {

struct WindowSettings {
    std::string title = "Sketchbloom";
    int width = 540; // in window points; the drawable may have more pixels (high DPI)
    int height = 960;
    bool visible = true;
    bool resizable = true;
    bool vsync = true;
};

// An SDL2 window with an OpenGL ES 3.0 context (8-bit stencil) whose entry
// points are loaded into gl::GL(). Works with SDL's offscreen driver too, which
// needs no display. Owns SDL's video subsystem while open.
class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False, with the reason in `error`, when no window or GL context can be made.
    bool Open(const WindowSettings& settings, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return context != nullptr; }

    void DrawableSize(int& w, int& h) const; // pixels
    void WindowSize(int& w, int& h) const;   // points
    // Presents the frame, then waits until the GPU has finished the frame
    // before it, so at most one frame is queued behind the one being drawn
    // (no swap interval throttles the offscreen driver or a software
    // rasteriser, which would otherwise queue frames without bound and then
    // stall for all of them at once).
    void Swap();
    SDL_Window* Handle() const { return window; }
    // The SDL video driver in use ("x11", "wayland", "offscreen"...).
    std::string VideoDriver() const;

private:
    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool videoUp = false;
    void* previousFrame = nullptr; // fence after the last presented frame
};

} // namespace eng
