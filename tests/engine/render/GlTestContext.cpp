/*
 * Draws each GL test's scene on one shared offscreen context and reads the pixels back. A test
 * gets its own engine and backend, places a camera, steps a frame and probes the result. SetUp has
 * to run to its end before the engine or backend is used, and MakeCamera before PixelAt, because
 * these go through pointers that stay null until then.
 */
#include "GlTestContext.h"
#include "area/AreaShaders.h"
#include "outline/OutlineShaders.h"
#include "engine/scene/GameObject.h"
#include "tests/engine/render/OffscreenContext.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

OffscreenContext& Shared() {
    // Built on the first call and kept until the program exits, so later tests reuse the same
    // window.
    static OffscreenContext context("pixel tests", GlTest::kWidth, GlTest::kHeight);
    return context;
}

} // namespace

const std::string& GlTest::ContextProblem() { return Shared().problem; }

void GlTest::RegisterGameShaders() {
    AreaShaders::Register();
    OutlineShaders::Register();
}

void GlTest::SetUp() {
    RegisterGameShaders();
    // The skip returns from here with engine still null; a derived SetUp must check IsSkipped()
    // before it builds anything.
    if (!ContextProblem().empty()) GTEST_SKIP() << "No GL context can be created here: " << ContextProblem();
    engine = std::make_unique<eng::Engine>();
    auto b = std::make_unique<eng::GlRenderBackend>();
    std::string error;
    ASSERT_TRUE(b->Initialize(&error)) << error;
    // Taken before the move on the next line leaves b empty.
    backend = b.get();
    Render().SetBackend(std::move(b));
    Render().SetScreenSize(kWidth, kHeight);
}

void GlTest::TearDown() {
    // This also runs after a skipped SetUp, when all three are still null and the reset does
    // nothing.
    camera = nullptr;
    backend = nullptr;
    engine.reset();
}

eng::Camera* GlTest::MakeCamera(float halfHeight, eng::Vec2 center, eng::Color background) {
    eng::GameObject* go = eng::GameObject::Create("Camera");
    go->transform.SetPosition({center.x, center.y, 0});
    camera = go->AddComponent<eng::Camera>();
    camera->orthographicSize = halfHeight;
    camera->backgroundColor = background;
    return camera;
}

eng::Screenshot GlTest::Frame() {
    engine->Frame(1.0f / 60.0f);
    return ReadScreen();
}

eng::Screenshot GlTest::ReadScreen() {
    eng::Screenshot shot;
    EXPECT_TRUE(shot.Capture(Render().Backend(), nullptr, kWidth, kHeight));
    return shot;
}

eng::Color GlTest::PixelAt(const eng::Screenshot& shot, eng::Vec2 world) const {
    const eng::Vec3 s = camera->WorldToScreenPoint({world.x, world.y, 0});
    // A probe off the frame is a fault of the test, not a transparent pixel.
    if (!(s.x >= 0.0f && s.y >= 0.0f && s.x < static_cast<float>(shot.width) &&
          s.y < static_cast<float>(shot.height))) {
        // A NaN coordinate ends up here too, because the condition negates comparisons that NaN
        // fails.
        ADD_FAILURE() << "pixel probe at world (" << world.x << ", " << world.y << ") lands off the " << shot.width
                      << "x" << shot.height << " frame at (" << s.x << ", " << s.y << ")";
        return eng::Color::Clear();
    }
    // Pixel n covers n up to n + 1, so a point at 90.7 reads column 90.
    const int x = static_cast<int>(std::floor(s.x)), y = static_cast<int>(std::floor(s.y));
    const uint8_t* p = shot.At(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

::testing::AssertionResult ColorNear(const eng::Color& a, const eng::Color& e, float tolerance) {
    if (std::fabs(a.r - e.r) <= tolerance && std::fabs(a.g - e.g) <= tolerance && std::fabs(a.b - e.b) <= tolerance &&
        std::fabs(a.a - e.a) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof(text), "got (%.3f, %.3f, %.3f, %.3f), expected (%.3f, %.3f, %.3f, %.3f) within %.3f",
                  a.r, a.g, a.b, a.a, e.r, e.g, e.b, e.a, tolerance);
    return ::testing::AssertionFailure() << text;
}
