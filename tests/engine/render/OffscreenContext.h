#pragma once
#include "platform/desktop/SdlWindow.h"
#include <cstdlib>
#include <string>

// A hidden window with a GL context for rendering without a display (SDL's
// offscreen driver over Mesa's EGL), made once per test program.
struct OffscreenContext {
    eng::SdlWindow window;
    std::string problem; // empty when the context exists; else why it does not

    OffscreenContext(const char* title, int width, int height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!std::getenv("LP_NUM_THREADS")) setenv("LP_NUM_THREADS", "2", 1);
        eng::WindowSettings s;
        s.title = title;
        s.width = width;
        s.height = height;
        s.visible = false;
        s.vsync = false;
        std::string error;
        if (!window.Open(s, &error)) problem = error.empty() ? "no GL context" : error;
    }
};
