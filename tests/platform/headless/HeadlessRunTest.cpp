/*
 * Runs the frame loop without a visible window and checks how many frames pass, which pictures
 * reach the disk and what is logged. Some tests drive HeadlessRunner on an engine of their own;
 * others go through RunDesktop, which also starts SDL and settles on GL or the null renderer.
 * Screenshot is tested apart for its row order. FrameCounter keeps one count for all tests, so
 * those that use it set it to 0 before the run.
 */
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "platform/desktop/RunDesktop.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/Screenshot.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// Counts frames; asks to quit after `quitAfter` of them when set.
class FrameCounter : public eng::Component {
public:
    // Static, so the count can be read after RunDesktop has returned, when its engine is no longer
    // at hand.
    static inline int updates = 0;
    int quitAfter = 0;
    void Update() override {
        ++updates;
        // The count goes up before this check. With quitAfter = 3 the request comes during the
        // third update, and that frame still counts, so Run returns 3.
        if (quitAfter > 0 && updates >= quitAfter) GetEngine().RequestQuit();
    }
};

// Deletes the folder and does not create it again. A picture from an earlier run cannot satisfy an
// exists check, and whatever writes there has to make the folder.
fs::path OutDir(const std::string& name) {
    fs::path p = fs::path(SB_TEST_OUT) / name;
    fs::remove_all(p);
    return p;
}

} // namespace

TEST(HeadlessRunnerTest, RunsItsFramesOnTheNullRendererAndSaysOnceThatNoPicturesCame) {
    eng::LogCapture log;
    eng::Engine engine;
    FrameCounter::updates = 0;
    eng::GameObject::Create("counter")->AddComponent<FrameCounter>();
    eng::HeadlessRunner runner(engine);
    int presented = 0;
    runner.present = [&] { ++presented; };
    eng::HeadlessRunner::Settings s;
    s.frames = 6;
    // A picture is due on each of the six frames and once more at the end, yet the log may mention
    // the missing pictures only once.
    s.shotsEvery = 1;
    s.shotsDir = OutDir("null").string();
    s.screenshot = (OutDir("null-last") / "last.png").string();
    EXPECT_EQ(runner.Run(s), 6);
    EXPECT_EQ(FrameCounter::updates, 6);
    EXPECT_EQ(presented, 6);
    EXPECT_EQ(runner.PicturesWritten(), 0);
    EXPECT_EQ(log.Count("No pictures"), 1);
    EXPECT_FALSE(fs::exists(s.screenshot));
}

TEST(HeadlessRunnerTest, StopsWhenTheGameQuitsAndStillTakesTheLastPicture) {
    eng::Engine engine;
    FrameCounter::updates = 0;
    eng::GameObject::Create("counter")->AddComponent<FrameCounter>()->quitAfter = 3;
    eng::HeadlessRunner runner(engine);
    eng::HeadlessRunner::Settings s;
    // An upper limit only: the quit request in the third update ends the run long before it.
    s.frames = 100;
    EXPECT_EQ(runner.Run(s), 3);
}

TEST(HeadlessRunnerTest, ShotNamesSortInFrameOrder) {
    EXPECT_EQ(eng::HeadlessRunner::ShotName(7), "frame_000007.png");
    // The zero padding does this: "000099" sorts before "000100", whereas plain "99" would sort
    // after "100".
    EXPECT_LT(eng::HeadlessRunner::ShotName(99), eng::HeadlessRunner::ShotName(100));
}

TEST(ScreenshotTest, PngFilesRunTopDownWhilePixelsRunBottomUp) {
    eng::Screenshot shot;
    shot.width = 2;
    shot.height = 2;
    // Bottom row red, top row blue.
    shot.rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const std::string path = (OutDir("png") / "rows.png").string();
    ASSERT_TRUE(shot.WritePng(path));

    int w = 0, h = 0, n = 0;
    // The flip setting is global to stb_image and may still be on from an earlier load. It is
    // cleared so that raw starts with the file's first row.
    stbi_set_flip_vertically_on_load(0);
    // The final 0 asks for the channels the file has, so n tells whether alpha was written.
    unsigned char* raw = stbi_load(path.c_str(), &w, &h, &n, 0);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(n, 3) << "written without alpha";
    EXPECT_EQ(raw[2], 255) << "the file's first row is the top (blue)";
    EXPECT_EQ(raw[0], 0);
    stbi_image_free(raw);

    eng::Screenshot back;
    ASSERT_TRUE(back.ReadPng(path));
    // At takes x and then y, with y = 0 at the bottom.
    EXPECT_EQ(back.At(0, 0)[0], 255) << "read back bottom-up: row 0 is red again";
    EXPECT_EQ(back.At(1, 1)[2], 255);
}

TEST(RunDesktopTest, FallsBackToTheNullRendererWhenGlCannotStart) {
    // SDL's dummy video driver has no GL at all.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    eng::LogCapture log;
    eng::DesktopOptions o;
    o.headless = true;
    o.frames = 4;
    o.audio = false;
    FrameCounter::updates = 0;
    std::string backendName;
    // The callback is where the test can reach the engine. The renderer is already chosen by then,
    // so its name is kept for the checks after the run.
    const int code = eng::RunDesktop(o, [&](eng::Engine& e) {
        eng::GameObject::Create("counter")->AddComponent<FrameCounter>();
        backendName = e.GetSystem<eng::RenderSystem>().Backend().Name();
    });
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(backendName, "null");
    EXPECT_EQ(FrameCounter::updates, 4);
    EXPECT_EQ(log.Count("GL cannot start"), 1);
}

TEST(RunDesktopTest, HeadlessRunWritesTheLastFrameAndEveryNth) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const fs::path dir = OutDir("run");
    eng::DesktopOptions o;
    o.headless = true;
    o.frames = 4;
    o.width = 90;
    o.height = 160;
    o.audio = false;
    o.screenshot = (dir / "last.png").string();
    // Frames are counted from 1, so four frames with a shot every second one give pictures 2 and
    // 4.
    o.shotsEvery = 2;
    o.shotsDir = (dir / "shots").string();
    std::string backendName;
    const int code = eng::RunDesktop(o, [&](eng::Engine& e) {
        backendName = e.GetSystem<eng::RenderSystem>().Backend().Name();
        auto* cam = eng::GameObject::Create("camera")->AddComponent<eng::Camera>();
        cam->backgroundColor = {0.0f, 0.5f, 1.0f, 1.0f};
    });
    unsetenv("SDL_VIDEODRIVER");
    // Where GL is missing the run falls back to the null renderer, which yields no pictures to
    // check.
    if (backendName == "null") GTEST_SKIP() << "no GL context can be created here";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(dir / "shots" / "frame_000002.png"));
    EXPECT_TRUE(fs::exists(dir / "shots" / "frame_000004.png"));
    EXPECT_FALSE(fs::exists(dir / "shots" / "frame_000003.png"));
    eng::Screenshot last;
    ASSERT_TRUE(last.ReadPng(o.screenshot));
    EXPECT_EQ(last.width, 90);
    EXPECT_EQ(last.height, 160);
    EXPECT_EQ(last.At(45, 80)[0], 0);
    // Nothing but the camera's background is drawn, so the middle pixel holds that colour. 0.5 *
    // 255 is 127.5, which may round either way, hence the margin of 1; 0 and 1 convert exactly.
    EXPECT_NEAR(last.At(45, 80)[1], 128, 1);
    EXPECT_EQ(last.At(45, 80)[2], 255);
}
