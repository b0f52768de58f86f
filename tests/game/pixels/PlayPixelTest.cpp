/*
 * Plays levels headlessly, draws them through the GL backend and checks the pixels that come out.
 * The fixture swaps a GL backend into the play harness, and the tests then drive the game by touch
 * or through the scripted player. Shot reads the finished frame back and keeps a PNG of it,
 * PixelAt finds the pixel under a world position, and Near compares its colour within a tolerance.
 * The tests share one GL context, whose size is also given to the render system and the captures.
 */
#include "area/ColorArea.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "outline/MasterOutline.h"
#include "platform/headless/Screenshot.h"
#include "presentation/PencilController.h"
#include "tests/engine/render/OffscreenContext.h"
#include "tests/game/PlayTestSupport.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 640;

// The context is created on the first call and reused by later tests, so a failure to create it
// stays readable in `problem` for each of them.
OffscreenContext& Shared() {
    static OffscreenContext context("play pixel tests", kWidth, kHeight);
    return context;
}

} // namespace

// The play scene drawn through the GL backend offscreen.
class PlayPixelTest : public PlayFixture {
protected:
    void SetUp() override {
        // The skip comes before the base SetUp, so no harness or scene is built on a machine
        // without GL.
        if (!Shared().problem.empty()) GTEST_SKIP() << "No GL context can be created here: " << Shared().problem;
        PlayFixture::SetUp();
        auto gl = std::make_unique<eng::GlRenderBackend>();
        std::string error;
        ASSERT_TRUE(gl->Initialize(&error)) << error;
        auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
        rs.SetBackend(std::move(gl));
        // The screen size has to match the context's, since PixelAt uses camera screen coordinates
        // directly as pixel indices.
        rs.SetScreenSize(kWidth, kHeight);
    }

    eng::Screenshot Shot(const std::string& name) {
        auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
        eng::Screenshot shot;
        EXPECT_TRUE(shot.Capture(rs.Backend(), nullptr, kWidth, kHeight));
        std::filesystem::create_directories(SB_PIXEL_OUT);
        shot.WritePng(std::string(SB_PIXEL_OUT) + "/" + name + ".png");
        return shot;
    }

    eng::Color PixelAt(const eng::Screenshot& shot, eng::Vec2 world) {
        const eng::Vec3 s = Controller().mainCamera->WorldToScreenPoint({world.x, world.y, 0});
        // The range test is negated so that a NaN coordinate, which fails each comparison, is
        // refused too. Passing it also keeps the floored indices within 0 to width - 1 and 0 to
        // height - 1.
        if (!(s.x >= 0.0f && s.y >= 0.0f && s.x < static_cast<float>(shot.width) &&
              s.y < static_cast<float>(shot.height))) {
            ADD_FAILURE() << "pixel probe at world (" << world.x << ", " << world.y << ") lands off the frame";
            return eng::Color::Clear();
        }
        const int x = static_cast<int>(std::floor(s.x)), y = static_cast<int>(std::floor(s.y));
        const uint8_t* p = shot.At(x, y);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
};

::testing::AssertionResult Near(eng::Color actual, eng::Color expected, float tolerance = 0.04f) {
    // Alpha is left out of the comparison. The default tolerance of 0.04 is about ten steps of an
    // 8-bit channel (0.04 * 255 = 10.2).
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

const eng::Color kInk{0.23f, 0.22f, 0.27f, 1.0f};
const eng::Color kPaper{0.965f, 0.953f, 0.925f, 1.0f};

TEST_F(PlayPixelTest, TheTracedPartOfTheOutlineShowsBehindThePencil) {
    testlevels::Level l;
    l.Outline("line", testlevels::LineSpline({-40, 0}, {40, 0}));
    l.Area("area", {-40, -20, 40, 20});
    StartWith({l});
    ASSERT_TRUE(player->WaitForLoading());
    // The touch lands on the middle of the 360 by 640 screen and is never released, so the pencil
    // keeps drawing while RunUntil waits.
    harness->TouchDown(0, {180, 320});
    ASSERT_TRUE(
        harness->RunUntil([this] { return Controller().CurrentMasterOutline()->GetDrawLength() > 30.0f; }, 5.0f));
    const eng::Screenshot shot = Shot("traced_line");
    // The line is 80 units long and more than 30 are drawn, so this probe, 10 units from the left
    // end, is behind the pencil, while the one at x = 30 lies 70 units along.
    EXPECT_TRUE(Near(PixelAt(shot, {-30.0f, 0.0f}), kInk)) << "drawn";
    EXPECT_TRUE(Near(PixelAt(shot, {-30.0f, 4.0f}), kPaper)) << "beside the line";
    // Ahead of the pencil only the dotted guide: midway between two guide dots is paper.
    EXPECT_FALSE(Near(PixelAt(shot, {30.0f, 0.0f}), kInk, 0.2f)) << "not drawn yet";
}

TEST_F(PlayPixelTest, TheWinShowsTheAreaInThePickedColour) {
    StartWith({testlevels::Simple(1)});
    player->chooseColor = [](int) { return 2; }; // blue
    const ScriptedPlayer::LevelResult r = player->PlayLevel();
    ASSERT_TRUE(r.won) << r.failure;
    harness->RunSeconds(2.7f);
    const eng::Screenshot shot = Shot("win");
    EXPECT_TRUE(Near(PixelAt(shot, {-20.0f, 15.0f}), {0, 0, 1, 1}, 0.06f)) << "filled blue";
    EXPECT_TRUE(Near(PixelAt(shot, {-30.0f, 0.0f}), kInk, 0.08f)) << "the outline on top";
    const eng::Vec2 next = ScriptedPlayer::ScreenCenter(*Scene().nextButton);
    // ScreenCenter already gives screen coordinates, so the pixel is read without PixelAt's
    // projection. The probe sits ten rows from the button's centre.
    const uint8_t* p = shot.At(static_cast<int>(next.x), static_cast<int>(next.y) + 10);
    EXPECT_TRUE(Near({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1}, {0.29f, 0.71f, 0.45f, 1}, 0.06f))
        << "next button";
}

// A replay builds the level again with a fresh paint texture from the pool:
// the area shows only the colour picked this time.
TEST_F(PlayPixelTest, AReplayedAreaShowsOnlyItsOwnPaint) {
    StartWith({testlevels::Simple(1)});
    struct Round {
        const char* name;
        int pick;
        eng::Color color;
        bool replayAfter;
    };
    // The two picks share no channel, so blue left over from the first round would show in the red
    // of the second.
    const Round rounds[] = {
        {"first", 2, {0, 0, 1, 1}, true},
        {"replayed", 0, {1, 0, 0, 1}, false},
    };
    for (const Round& k : rounds) {
        SCOPED_TRACE(k.name);
        player->chooseColor = [&k](int) { return k.pick; };
        const ScriptedPlayer::LevelResult r = player->PlayLevel();
        ASSERT_TRUE(r.won) << r.failure;
        harness->RunSeconds(2.7f);
        const eng::Screenshot shot = Shot(std::string("round_") + k.name);
        EXPECT_TRUE(Near(PixelAt(shot, {-20.0f, 15.0f}), k.color, 0.06f)) << "filled in this round's colour";
        // This probe mirrors the first one through the origin, so paint on just one side of the
        // area fails.
        EXPECT_TRUE(Near(PixelAt(shot, {20.0f, -15.0f}), k.color, 0.06f)) << "all of it";
        if (k.replayAfter) Scene().playUI->ReplayLevel();
    }
}

// Merging draws must not move a pixel: a shipped level (six outlines, 31
// decor strokes) played through, and now and then the frame just drawn drawn
// again with each renderer on its own, compared byte for byte.
TEST_F(PlayPixelTest, BatchedDrawsGiveTheSamePixelsAsSeparateOnes) {
    StartAt(4);
    auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
    // The cast holds because SetUp installed a GlRenderBackend.
    auto& gl = static_cast<eng::GlRenderBackend&>(rs.Backend());
    struct Seen {
        int compared = 0;
        int fewer = 0; // frames the batching saved draws in
    };
    Seen tracing, painting;
    int frame = 0;
    player->afterFrame = [&] {
        const DrawMode mode = Controller().CurrentDrawMode();
        // Any mode other than Line is counted as painting.
        Seen& seen = mode == DrawMode::Line ? tracing : painting;
        if (tracing.compared == 4 && painting.compared == 4) return false; // seen enough
        // One call in 40 is compared, and a mode that has its four is passed over until the other
        // catches up. The counter is incremented in the first operand, so it advances even when a
        // later condition rejects the frame.
        if (++frame % 40 != 0 || seen.compared >= 4 || !Controller().CanDraw()) return true;
        // The draw count and the batched pixels must be taken before RenderFrame below, which
        // replaces both. The harness is not stepped in between, so the two renderings show the
        // same scene state.
        const int batchedDraws = gl.FrameStats().draws;
        eng::Screenshot batched, separate;
        EXPECT_TRUE(batched.Capture(gl, nullptr, kWidth, kHeight));
        rs.SetBatching(false);
        rs.RenderFrame();
        rs.SetBatching(true);
        EXPECT_TRUE(separate.Capture(gl, nullptr, kWidth, kHeight));
        size_t differing = 0;
        for (size_t i = 0; i < batched.rgba.size() && i < separate.rgba.size(); i += 4)
            differing += std::memcmp(&batched.rgba[i], &separate.rgba[i], 4) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "frame " << frame << (mode == DrawMode::Line ? " (tracing)" : " (painting)");
        if (differing > 0) {
            std::filesystem::create_directories(SB_PIXEL_OUT);
            batched.WritePng(std::string(SB_PIXEL_OUT) + "/batched_" + std::to_string(frame) + ".png");
            separate.WritePng(std::string(SB_PIXEL_OUT) + "/separate_" + std::to_string(frame) + ".png");
        }
        ++seen.compared;
        seen.fewer += batchedDraws < gl.FrameStats().draws ? 1 : 0;
        return true;
    };
    player->PlayLevel();
    // These counts keep the test from passing without having compared anything, for instance if
    // painting was never reached. The two after them demand that batching saved draws in each
    // compared frame.
    EXPECT_EQ(tracing.compared, 4);
    EXPECT_EQ(painting.compared, 4);
    EXPECT_EQ(tracing.fewer, tracing.compared);
    EXPECT_EQ(painting.fewer, painting.compared);
}
