/*
 * Opens and closes an SDL window with its GL context, and paces the frames drawn into it. Open()
 * brings up the video subsystem, window, context and entry points in that order, since each needs
 * the one before. Close() takes them down in reverse and skips whatever was not made, so it also
 * serves as the clean-up for an Open() that stops half-way. Between the two, Swap() carries one
 * GPU fence from each frame to the next.
 */
#include "platform/desktop/SdlWindow.h"
#include "engine/render/gl/GlFunctions.h"
#include <SDL2/SDL.h>

namespace eng {

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const WindowSettings& s, std::string* error) {
    // The message is built before Close(), whose own SDL calls could replace the error text it
    // quotes. Close() then releases whatever had been made up to the failure.
    auto fail = [&](const std::string& why) {
        if (error) *error = why + (SDL_GetError()[0] ? std::string(": ") + SDL_GetError() : std::string());
        Close();
        return false;
    };
    // Opening an open window starts afresh. The error is cleared next so that fail() does not
    // append text left from some earlier SDL call.
    Close();
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video does not start");
    videoUp = true;

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= s.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window =
        SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
    if (!window) return fail("no window");
    context = SDL_GL_CreateContext(window);
    if (!context) return fail("no OpenGL ES 3.0 context");
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)) != 0) return fail("context not current");
    std::string missing;
    if (!gl::GL().Load(&SDL_GL_GetProcAddress, &missing)) return fail("GL entry point " + missing + " missing");
    // The interval applies to the current context, so this follows SDL_GL_MakeCurrent. Its result
    // is not checked: Open() still succeeds where the driver refuses the interval.
    SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
    return true;
}

// Each handle is cleared once released, so a second call, such as the destructor's after an
// explicit Close(), does nothing.
void SdlWindow::Close() {
    // The fence belongs to the context, so it goes first, while the context and the loaded entry
    // points are still there.
    if (previousFrame && context && gl::GL().IsLoaded()) gl::GL().DeleteSync(static_cast<gl::GLsync>(previousFrame));
    previousFrame = nullptr;
    if (context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
        gl::GL().loaded = false; // the entry points belonged to that context
    }
    context = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoUp = false;
}

// Both sizes are 0 while no window is open.
void SdlWindow::DrawableSize(int& w, int& h) const {
    w = h = 0;
    if (window) SDL_GL_GetDrawableSize(window, &w, &h);
}

void SdlWindow::WindowSize(int& w, int& h) const {
    w = h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
}

// The first call finds no fence and only leaves one; the second waits for the first frame's fence,
// then leaves its own, and so on.
void SdlWindow::Swap() {
    if (!window || !context) return;
    SDL_GL_SwapWindow(window);
    auto& f = gl::GL();
    if (!f.IsLoaded()) return;
    // The flush bit makes sure the fence has been sent to the GPU, without which the wait might
    // never be met. The timeout is in nanoseconds. The fence is deleted whether it was reached or
    // timed out.
    if (previousFrame) {
        // A second is far beyond any frame; give up rather than hang on a lost device.
        f.ClientWaitSync(static_cast<gl::GLsync>(previousFrame), gl::SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000ull);
        f.DeleteSync(static_cast<gl::GLsync>(previousFrame));
    }
    previousFrame = f.FenceSync(gl::SYNC_GPU_COMMANDS_COMPLETE, 0);
}

std::string SdlWindow::VideoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    // SDL returns null while no video driver is up, and a std::string must not be built from null.
    return d ? d : "";
}

} // namespace eng
