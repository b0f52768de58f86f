/*
 * Plays levels with a scripted player on a real GL backend and checks the pictures that the game
 * saves when a level is won. The fixture puts an offscreen context, a GL render backend and a
 * file-based picture store in a temporary folder under the play harness. While a level is still
 * loaded, the main test notes its area points, picked colours and captured world rectangle; later
 * it decodes the saved PNG and looks up those points in it. Saving finishes outside the frame
 * loop, so the store has to be settled before its entries or files are read.
 */
#include "area/ColorArea.h"
#include "bench/support/AllocScope.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/render/PngCodec.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "game/PictureCapture.h"
#include "platform/headless/Screenshot.h"
#include "player/FilePictureStore.h"
#include "player/GalleryPanel.h"
#include "tests/engine/render/OffscreenContext.h"
#include "tests/engine/store/TempFolder.h"
#include "tests/game/PlayTestSupport.h"
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 320;

// Big enough for the gallery shots; the suite's test draws into a corner of it.
constexpr int kShotWidth = 540;
constexpr int kShotHeight = 1170;

// The context is created on the first call and then shared by the tests until the process ends, so
// its size has to cover the largest picture drawn here.
OffscreenContext& Shared() {
    static OffscreenContext context("picture pixel tests", kShotWidth, kShotHeight);
    return context;
}

// A file that cannot be opened gives an empty vector, which shows up later as a failed decode.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a won level showed: each area's coverage points and the colour picked for it.
struct WonLevel {
    int level = 0;
    // World rectangle of the picture: x and y are the corner that maps to pixel 0,0, z and w the
    // opposite corner.
    eng::Vec4 rect{};
    std::vector<std::pair<std::vector<eng::Vec2>, eng::Color>> areas;
};

const eng::Color kInk{0.23f, 0.22f, 0.27f, 1.0f};

// The largest difference among red, green and blue; alpha is ignored. A grey pixel of 128 lies
// about 0.28 from the ink colour, from its green channel, so it still falls under the 0.3 limit
// used for ink below.
float Distance(const uint8_t* px, eng::Color c) {
    return std::max({std::abs(px[0] / 255.0f - c.r), std::abs(px[1] / 255.0f - c.g), std::abs(px[2] / 255.0f - c.b)});
}

// Each channel may be off by less than 0.05, which is about 12 steps of 255.
bool Near(const uint8_t* px, eng::Color c) {
    return std::abs(px[0] / 255.0f - c.r) < 0.05f && std::abs(px[1] / 255.0f - c.g) < 0.05f &&
           std::abs(px[2] / 255.0f - c.b) < 0.05f;
}

} // namespace

// Finished pictures drawn through the GL backend offscreen and kept as files.
class PicturePixelTest : public PlayFixture {
protected:
    void SetUp() override {
        if (!Shared().problem.empty()) GTEST_SKIP() << "No GL context can be created here: " << Shared().problem;
        PlayFixture::SetUp();
        auto gl = std::make_unique<eng::GlRenderBackend>();
        std::string error;
        ASSERT_TRUE(gl->Initialize(&error)) << error;
        auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
        rs.SetBackend(std::move(gl));
        rs.SetScreenSize(kWidth, kHeight);
        auto s = std::make_unique<FilePictureStore>(folder.path + "/pictures", folder.path + "/export");
        // The raw pointer is taken before the move, since ownership passes on in the next line. It
        // may be used only until TearDown replaces the store.
        store = s.get();
        PictureStore::Use(std::move(s));
    }
    void TearDown() override {
        // The store goes first and the queue is cleared after it, so that tasks still waiting do
        // not carry over into the next test.
        PictureStore::Use(nullptr);
        eng::MainThreadQueue::Clear();
        PlayFixture::TearDown();
    }
    // The order matters: waiting for the store first lets the tasks it has posted to the main
    // thread by then run in the same call.
    void Settle() {
        store->WaitIdle();
        eng::MainThreadQueue::Drain();
    }

    // As a member, the folder outlives TearDown, so the store is replaced before its directory
    // goes.
    TempFolder folder;
    FilePictureStore* store = nullptr;
};

TEST_F(PicturePixelTest, TwoWinsKeepTwoPicturesInThePickedColours) {
    StartWith({testlevels::Simple(2), testlevels::Simple(3)});
    // A different colour for every area, so a picture in the wrong colour shows.
    player->chooseColor = [](int area) { return (area + 1) % 3; };
    std::vector<WonLevel> won;
    for (int level = 1; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const ScriptedPlayer::LevelResult r = player->PlayLevel();
        ASSERT_TRUE(r.won) << r.failure;
        PictureCapture* capture = Controller().pictureCapture.Get();
        ASSERT_TRUE(capture);
        // Counted before the wait, so the loop below needs one further capture. This relies on the
        // capture coming after PlayLevel returns; an earlier one would leave the wait to time out.
        const int before = capture->CapturedCount();
        ASSERT_TRUE(harness->RunUntil([&] { return capture->CapturedCount() > before; }, 1.0f));
        WonLevel w{level, capture->LastWorldRect(), {}};
        // Points and colours are copied now, because PressNext moves on to another level.
        const auto& areas = Controller().ColorAreaInstances();
        for (size_t i = 0; i < areas.size(); ++i) {
            const ColorArea& a = *areas[i];
            // Asks the same function the player used: area 0 gives 1 and so colorB, area 1 gives
            // colorC, area 2 gives colorA.
            const int pick = player->chooseColor(static_cast<int>(i));
            w.areas.push_back({a.CachedAreaPoints(), pick == 0 ? a.colorA : pick == 1 ? a.colorB : a.colorC});
        }
        won.push_back(w);
        if (level == 2) {
            // Once the picture is handed over, the frames of the win panel allocate nothing for it.
            Settle();
            // Five frames pass uncounted after the store has settled, so that only the steady
            // state of the panel is measured.
            Step(5);
            AllocScope allocations;
            Step(30);
            EXPECT_EQ(allocations.Allocations(), 0u) << "frames after the capture";
        }
        ASSERT_TRUE(player->PressNext()) << player->LastFailure();
    }
    Settle();

    const std::vector<PictureName>& entries = store->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, 2) << "newest first";
    EXPECT_EQ(entries[1].level, 1);
    for (const WonLevel& w : won) {
        SCOPED_TRACE("level " + std::to_string(w.level));
        const PictureName& name = entries[w.level == 2 ? 0 : 1];
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        const std::vector<uint8_t> file = ReadBytes(store->Folder() + "/" + name.FileName());
        // The picture is copied out before it is decoded, so it can be looked at even when a check
        // below fails.
        std::filesystem::create_directories(SB_PIXEL_OUT);
        std::ofstream(std::string(SB_PIXEL_OUT) + "/picture_level_" + std::to_string(w.level) + ".png",
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        ASSERT_TRUE(eng::PngCodec::Decode(file, rgba, width, height));
        EXPECT_EQ(std::max(width, height), PictureStore::kPictureSize);
        std::vector<uint8_t> thumb;
        int tw = 0, th = 0;
        ASSERT_TRUE(eng::PngCodec::Decode(ReadBytes(store->Folder() + "/thumbs/" + name.FileName()), thumb, tw, th));
        EXPECT_EQ(std::max(tw, th), PictureStore::kThumbnailSize);
        // The thumbnail is exactly a quarter of the picture's width, with no rounding allowed.
        EXPECT_EQ(tw * 4, width);

        int checked = 0, matched = 0, total = 0;
        std::string misses;
        for (const auto& [points, color] : w.areas)
            for (const eng::Vec2 p : points) {
                ++total;
                // Maps the world position linearly to a pixel: with a rectangle from 0 to 2 and a
                // width of 400, a point at 0.5 lands on column 100. Rows are not flipped, so
                // rect.y is row 0. A point exactly on the far edge gives x equal to width and
                // fails the check below.
                const int x = static_cast<int>((p.x - w.rect.x) / (w.rect.z - w.rect.x) * static_cast<float>(width));
                const int y = static_cast<int>((p.y - w.rect.y) / (w.rect.w - w.rect.y) * static_cast<float>(height));
                ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << "point inside the picture";
                // Points within a few pixels of an outline (ink or its soft edge) are not judged.
                const uint8_t* px =
                    rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
                // Looks at the pixel itself and at four neighbours six pixels away, clamped to the
                // picture. One inky sample is enough to set px to null, which marks the point as
                // not judged.
                for (const auto& [dx, dy] : {std::pair{6, 0}, {-6, 0}, {0, 6}, {0, -6}, {0, 0}}) {
                    const int sx = std::clamp(x + dx, 0, width - 1), sy = std::clamp(y + dy, 0, height - 1);
                    const uint8_t* c =
                        rgba.data() +
                        (static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4u;
                    if (Distance(c, kInk) < 0.3f) px = nullptr;
                }
                if (!px) continue;
                ++checked;
                const bool near = Near(px, color);
                matched += near ? 1 : 0;
                if (!near)
                    misses += " (" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(px[0]) + "/" +
                              std::to_string(px[1]) + "/" + std::to_string(px[2]);
            }
        // Keeps the test from passing because hardly anything was judged: of 20 points at least 15
        // must count. The next check sets a floor for levels with few points.
        EXPECT_GE(checked, total * 3 / 4) << "most points lie clear of the outlines";
        EXPECT_GT(checked, 3);
        EXPECT_EQ(matched, checked) << misses;
    }
}

// The README's picture of the gallery: six shipped levels won, the gallery open,
// then one picture large. Slow, so not in the suite:
//   test_game_pixels --gtest_also_run_disabled_tests --gtest_filter='*GalleryShots'
TEST_F(PicturePixelTest, DISABLED_GalleryShots) {
    constexpr int w = kShotWidth, h = kShotHeight;
    auto& rs = harness->GetEngine().GetSystem<eng::RenderSystem>();
    // Replaces the smaller size from SetUp before the first level starts, so the layout and the
    // shots share one size.
    rs.SetScreenSize(w, h);
    StartAt(1);
    for (int level = 1; level <= 6; ++level) {
        ASSERT_TRUE(player->PlayLevel().won) << player->LastFailure();
        PictureCapture* capture = Controller().pictureCapture.Get();
        const int before = capture->CapturedCount();
        ASSERT_TRUE(harness->RunUntil([&] { return capture->CapturedCount() > before; }, 1.0f));
        if (level < 6) {
            ASSERT_TRUE(player->PressNext()) << player->LastFailure();
        }
    }
    ASSERT_TRUE(player->PressNext()) << player->LastFailure();
    ASSERT_TRUE(player->WaitForLoading());
    Settle();
    // A failed assertion in here leaves only the lambda; the test itself carries on with its next
    // step.
    auto shot = [&](const std::string& name) {
        eng::Screenshot s;
        ASSERT_TRUE(s.Capture(rs.Backend(), nullptr, w, h));
        s.WritePng(std::string(SB_PIXEL_OUT) + "/" + name + ".png");
    };
    ASSERT_TRUE(harness->RunUntil([&] { return player->IsTappable(Scene().galleryButton.Get()); }, 3.0f));
    shot("play_gallery_button");
    GalleryPanel* panel = Scene().galleryPanel.Get();
    ASSERT_TRUE(player->Tap(Scene().galleryButton.Get())) << player->LastFailure();
    // Settling inside the condition runs the queued main-thread work between frames, so cells can
    // finish loading while the panel opens.
    ASSERT_TRUE(harness->RunUntil(
        [&] {
            Settle();
            return panel->CanClose() && panel->CellLoaded(5);
        },
        3.0f));
    Step(2);
    shot("gallery");
    ASSERT_TRUE(player->Tap(panel->Cell(1))) << player->LastFailure();
    // Each round delivers finished work first and then steps a frame, so the large picture has
    // time to load and appear before the shot.
    for (int i = 0; i < 10; ++i) {
        Settle();
        Step();
    }
    shot("gallery_picture");
}
