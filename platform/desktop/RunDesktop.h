#pragma once
#include "platform/desktop/DesktopOptions.h"
#include <functional>

namespace eng {

class Engine;

// Builds the scene into a ready engine (render backend, screen size, input
// and audio already in place).
using SceneSetup = std::function<void(Engine&)>;

// Runs the frames in place of the built-in loops (a scripted run). It gets the
// ready engine and a present step to call after each frame (swaps the window
// and reads its events; false once the window was closed) and returns the
// exit code.
using FrameDriver = std::function<int(Engine& engine, const std::function<bool()>& present)>;

// The desktop program: an engine, a window with GLES 3 (or, headless, the
// offscreen driver), input, audio and one Engine::Frame per frame until the
// window closes, the frames run out or the game quits. With no display it
// runs headless. When GL cannot start at all it says so in one line and runs
// on the null renderer. Returns the process exit code.
int RunDesktop(const DesktopOptions& options, const SceneSetup& setupScene, const FrameDriver& driver = {});

} // namespace eng
