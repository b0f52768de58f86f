/*
 * Decides between an on-screen and an offscreen run, opens the window and GL, and assembles the
 * engine with its backend, sizes, input and audio before the scene is set up. Control then goes to
 * the caller's driver if there is one, otherwise to the headless runner or the window loop.
 * Afterwards the engine gets its quit notice if it has not yet asked to quit, and is destroyed
 * before the window closes.
 */
#include "platform/desktop/RunDesktop.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/scene/Engine.h"
#include "platform/desktop/QuitSignal.h"
#include "platform/desktop/SdlInputMapper.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/Screenshot.h"
#include <SDL2/SDL.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace eng {

namespace {

// A non-empty SDL_VIDEODRIVER decides alone: "offscreen" and "dummy" count as no display, and
// another name counts as one even when DISPLAY is empty. Without it, a non-empty DISPLAY or
// WAYLAND_DISPLAY is enough.
bool HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

void SetDefaultEnv(const char* name, const char* value) {
    const char* current = std::getenv(name);
    // An empty variable counts as unset, so setenv needs its overwrite flag here; with 0 it would
    // leave the empty value in place. A value the user chose is kept.
    if (!current || !*current) setenv(name, value, 1);
}

// The window loop: real frame times, vsync'd swaps.
void RunWindowed(Engine& engine, SdlWindow& window, SdlInputMapper& mapper, const DesktopOptions& options) {
    RenderSystem& rs = engine.GetSystem<RenderSystem>();
    const int frames = options.FramesToRun();
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    int frame = 0;
    while (!engine.QuitRequested() && !QuitSignal::Received()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) mapper.Handle(e);
        if (mapper.QuitSeen()) break;
        // Taking the flag clears it, so several size events from one round of polling cost one
        // update. The mapper needs both sizes to scale the mouse, while the renderer takes the
        // drawable one.
        if (mapper.TakeResized()) {
            int ww, wh, dw, dh;
            window.WindowSize(ww, wh);
            window.DrawableSize(dw, dh);
            mapper.SetSizes(ww, wh, dw, dh);
            rs.SetScreenSize(dw, dh);
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        // A long stall (a drag of the window, a debugger) counts as one slow frame.
        const float dt =
            std::min(static_cast<float>(static_cast<double>(now - last) / static_cast<double>(frequency)), 0.1f);
        // Set to the real time, so the part of a stall above 0.1 s is dropped and not caught up
        // later: after 3 s the game advances by 0.1 s.
        last = now;
        engine.Frame(dt, dt);
        ++frame;
        const bool lastFrame = frames > 0 && frame >= frames;
        const bool everyShot = options.shotsEvery > 0 && frame % options.shotsEvery == 0;
        // Captured before the swap, because the back buffer's contents are undefined after it. One
        // capture serves both files when the last frame also falls on the interval; with
        // shotsEvery at 10 the first such picture is of frame 10.
        if ((lastFrame && !options.screenshot.empty()) || everyShot) {
            Screenshot shot;
            if (shot.Capture(rs.Backend(), nullptr, rs.ScreenWidth(), rs.ScreenHeight())) {
                if (everyShot) shot.WritePng(options.shotsDir + "/" + HeadlessRunner::ShotName(frame), true);
                if (lastFrame && !options.screenshot.empty()) shot.WritePng(options.screenshot);
            }
        }
        window.Swap();
        if (lastFrame) break;
    }
}

} // namespace

int RunDesktop(const DesktopOptions& options, const SceneSetup& setupScene, const FrameDriver& driver) {
    // Comes before the window opens, since SDL reads the signal handler hint when it starts.
    QuitSignal::Install();
    const bool headless = options.headless || !HasDisplay();
    if (headless) {
        // The drivers must be in the environment before SDL starts and picks them.
        SetDefaultEnv("SDL_VIDEODRIVER", "offscreen");
        SetDefaultEnv("SDL_AUDIODRIVER", "dummy"); // no sound card to wait for
    }

    SdlWindow window;
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.visible = !headless;
    ws.vsync = !headless;
    std::string error;
    std::unique_ptr<RenderBackend> backend;
    // The backend stays null if either the window or GL fails, and that alone selects the null
    // renderer below; error then holds the reason.
    if (window.Open(ws, &error)) {
        auto gl = std::make_unique<GlRenderBackend>();
        if (gl->Initialize(&error)) backend = std::move(gl);
        else window.Close();
    }
    const bool haveGl = backend != nullptr;
    if (!haveGl) {
        Log::Error("GL cannot start (" + error + "): running on the null renderer, nothing will be drawn");
        backend = std::make_unique<NullRenderBackend>();
    }

    int exitCode = 0;
    {
        // Declared after the window so the engine (and the backend's GL objects) go first.
        Engine engine;
        RenderSystem& rs = engine.GetSystem<RenderSystem>();
        rs.SetBackend(std::move(backend));
        // Without GL there is no window to ask, so both pairs keep the requested size and the
        // mapper's scale is 1.
        int dw = options.width, dh = options.height, ww = options.width, wh = options.height;
        if (haveGl) {
            window.DrawableSize(dw, dh);
            window.WindowSize(ww, wh);
        }
        rs.SetScreenSize(dw, dh);
        Input& input = engine.GetSystem<Input>();
        SdlInputMapper mapper(engine, input);
        mapper.SetSizes(ww, wh, dw, dh);
        if (options.audio) engine.GetSystem<AudioSystem>().SetBackend(std::make_unique<SdlAudioBackend>());

        if (setupScene) setupScene(engine);

        if (driver) {
            const std::function<bool()> present = [&]() -> bool {
                // Checked before the swap, so a noted signal ends the driver's run without showing
                // another picture. Events are polled only in a windowed run.
                if (QuitSignal::Received()) return false;
                if (!headless) {
                    SDL_Event e;
                    while (SDL_PollEvent(&e)) mapper.Handle(e);
                    if (mapper.QuitSeen()) return false;
                }
                if (haveGl) window.Swap();
                return true;
            };
            exitCode = driver(engine, present);
        } else if (headless || !haveGl) {
            HeadlessRunner runner(engine);
            HeadlessRunner::Settings s;
            // FramesToRun would give -1 when the run is headless merely for lack of a display, as
            // options.headless is then still false. One frame is the default here instead.
            s.frames = options.frames > 0 ? options.frames : 1;
            s.frameTime = options.fixedDeltaTime;
            s.screenshot = options.screenshot;
            s.shotsEvery = options.shotsEvery;
            s.shotsDir = options.shotsDir;
            if (haveGl) runner.present = [&] { window.Swap(); };
            runner.stop = [] { return QuitSignal::Received() != 0; };
            runner.Run(s);
            // A requested screenshot with no picture written is a failure only when GL was
            // running; the null renderer has nothing to capture.
            if (!options.screenshot.empty() && runner.PicturesWritten() == 0 && haveGl) exitCode = 1;
        } else {
            RunWindowed(engine, window, mapper, options);
        }
        if (const int signal = QuitSignal::Received()) {
            Log::Info(std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") + ": saving and quitting");
            exitCode = 0; // the notice to quit was obeyed
        }
        // Covers runs that end without the engine having asked to quit, such as at the frame
        // limit, and does so while the scene still exists.
        if (!engine.QuitRequested()) engine.NotifyQuit();
    }
    window.Close();
    return exitCode;
}

} // namespace eng
