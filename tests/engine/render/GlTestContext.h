#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/scene/Engine.h"
#include "platform/headless/Screenshot.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

// One offscreen GL context for the whole test program (SDL's offscreen driver,
// llvmpipe), and per test a fresh engine drawing through the GL backend into
// the lower-left `kWidth` x `kHeight` pixels of it.
class GlTest : public ::testing::Test {
public:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 320;

    // Empty when the context exists; else why it does not.
    static const std::string& ContextProblem();
    // The scenes here draw the game's areas and outlines (done by SetUp too).
    static void RegisterGameShaders();

protected:
    void SetUp() override;
    void TearDown() override;

    eng::RenderSystem& Render() { return engine->GetSystem<eng::RenderSystem>(); }
    eng::GlRenderBackend& Backend() { return *backend; }

    // A main camera centred on `center` showing 2 * halfHeight world units top to bottom.
    eng::Camera* MakeCamera(float halfHeight, eng::Vec2 center = {}, eng::Color background = {0.96f, 0.95f, 0.92f, 1});
    // One engine frame (its render stage draws the screen), then the screen read back.
    eng::Screenshot Frame();
    // Reads the current screen without stepping.
    eng::Screenshot ReadScreen();
    // The RGBA pixel under a world point, through the main camera.
    eng::Color PixelAt(const eng::Screenshot& shot, eng::Vec2 world) const;

    std::unique_ptr<eng::Engine> engine;
    eng::GlRenderBackend* backend = nullptr;
    eng::Camera* camera = nullptr;
};

// Colours compared channel by channel on the 0..1 scale.
::testing::AssertionResult ColorNear(const eng::Color& actual, const eng::Color& expected, float tolerance = 0.02f);
