/*
 * Drives the picture gallery from its button to the grid, the enlarged picture, the export and
 * back. Each test runs against a file store in a temporary folder; the store works on its own
 * thread and hands results over through the main thread queue, so the tests settle both before
 * reading what the panel shows. Pictures are kept before the panel opens, and layout is compared
 * in screen pixels with y growing upwards. Scroll positions are in canvas units and need Scale to
 * be compared with finger movement.
 */
#include "engine/app/MainThreadQueue.h"
#include "game/AdTestPanel.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "player/FilePictureStore.h"
#include "player/GalleryPanel.h"
#include "tests/engine/store/TempFolder.h"
#include "tests/game/PlayTestSupport.h"

namespace {

bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    // Strict comparisons let neighbours share an edge: spans 0 to 10 and 10 to 20 don't overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The slack absorbs rounding in the layout: with an outer edge at 0, an inner edge at -0.4 passes
// and one at -0.6 fails.
bool Inside(const eng::Rect& inner, const eng::Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

eng::Rect ScreenRectOf(const eng::Component& c) {
    return c.gameObject().GetComponent<eng::RectTransform>()->GetScreenRect();
}

PictureStore::Pixels Solid(int w, int h, uint8_t shade) {
    // Four bytes a pixel, so 64 by 48 takes 12288 bytes, all set to the shade at first.
    PictureStore::Pixels p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, shade)};
    // Every fourth byte is alpha and is made opaque, whatever the shade.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

struct Screen {
    const char* name;
    int width, height;
};

} // namespace

// The gallery as the play screen offers it, at a tablet's 3:4 and a tall phone's 9:21.
class GalleryTest : public PlayFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        // The base goes first because the harness used below comes from it.
        PlayFixture::SetUp();
        auto s = std::make_unique<FilePictureStore>(folder.path + "/pictures", folder.path + "/export");
        // The plain pointer is taken before ownership moves to PictureStore; the tests use it to
        // wait for the worker and read the entries.
        store = s.get();
        PictureStore::Use(std::move(s));
        Settle();
        // Set before a test calls Start, so the play scene is laid out for this shape from its
        // first frame.
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(GetParam().width, GetParam().height);
    }
    void TearDown() override {
        PictureStore::Use(nullptr);
        // Callbacks still waiting are dropped here so that they can't reach a scene the base is
        // about to take down. The temporary folder is a member and outlives this method.
        eng::MainThreadQueue::Clear();
        PlayFixture::TearDown();
    }
    void Settle() {
        // The order matters: the worker posts its results while it finishes, and draining first
        // would leave them in the queue. One round doesn't wait for work that the drained
        // callbacks start themselves.
        store->WaitIdle();
        eng::MainThreadQueue::Drain();
    }
    void Keep(int count) {
        // Each picture gets its own shade, 0 to 230 for 24 of them. From the 27th on, 10 * i
        // passes 255 and wraps.
        for (int i = 0; i < count; ++i)
            store->Add(i + 1, Solid(64, 48, static_cast<uint8_t>(10 * i)), Solid(16, 12, static_cast<uint8_t>(10 * i)));
        Settle();
        ASSERT_EQ(store->Entries().size(), static_cast<size_t>(count));
    }
    void Start() {
        StartAt(1);
        ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    }
    void Press(const eng::Button* button) {
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(button);
        ASSERT_TRUE(player->WaitTappable(button, 5.0f)) << button->gameObject().name << ": " << player->LastFailure();
        harness->Tap(ScriptedPlayer::ScreenCenter(*button));
    }
    GalleryPanel& Open() {
        GalleryPanel* panel = Scene().galleryPanel.Get();
        // EXPECT is used because ASSERT can't return from a function that has a result.
        EXPECT_TRUE(panel);
        Press(Scene().galleryButton.Get());
        // CanClose turns true once the panel has finished opening, so its rectangles are no longer
        // moving.
        EXPECT_TRUE(harness->RunUntil([panel] { return panel->CanClose(); }, 2.0f));
        // Thumbnails arrive from the store's worker.
        for (int i = 0; i < 20; ++i) {
            // Repeated, since a frame may ask the store for more once earlier results have
            // arrived.
            Settle();
            Step();
        }
        return *panel;
    }
    // Screen pixels per canvas unit.
    float Scale() {
        const auto* canvas = Scene().canvas->gameObject().GetComponent<eng::RectTransform>();
        return static_cast<float>(GetParam().height) / canvas->GetRect().height;
    }
    eng::Rect SafeArea() {
        // Below the top bar, above the banner strip.
        const eng::Rect top = ScreenRectOf(*Scene().playUI->playTopCanvasGroup);
        const float banner = AdTestPanel::kBannerHeight * Scale();
        // The bar's y is its lower edge, so a banner 100 pixels high and a bar starting at 1500
        // leave a height of 1400.
        return {0.0f, banner, static_cast<float>(GetParam().width), top.y - banner};
    }

    TempFolder folder;
    // Not owned here: PictureStore holds the object from SetUp until TearDown.
    FilePictureStore* store = nullptr;
};

TEST_P(GalleryTest, TheButtonSitsInTheCornerRowClearOfEveryOtherControl) {
    Start();
    const eng::Rect screen{0, 0, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
    const eng::Rect gallery = ScreenRectOf(*Scene().galleryButton);
    const eng::Rect settings = ScreenRectOf(*Scene().settingsButton);
    EXPECT_TRUE(Inside(gallery, screen));
    EXPECT_FLOAT_EQ(gallery.width, settings.width) << "the settings button's size";
    EXPECT_FLOAT_EQ(gallery.y, settings.y) << "in the settings button's row";
    std::vector<const eng::Button*> others = {Scene().settingsButton.Get(), Scene().skinButton.Get(),
                                              Scene().backButton.Get(), Scene().doneButton.Get()};
    for (const auto& b : Scene().colorButtons) others.push_back(b.Get());
    for (const eng::Button* other : others)
        EXPECT_FALSE(Overlap(gallery, ScreenRectOf(*other))) << other->gameObject().name;
    // The level label is no button, so the loop above doesn't cover it.
    EXPECT_FALSE(Overlap(gallery, Scene().playUI->textLevel->GetRectTransform()->GetScreenRect()));
}

TEST_P(GalleryTest, AnEmptyGallerySaysSoAndCloses) {
    Start();
    GalleryPanel& panel = Open();
    EXPECT_EQ(panel.CellCount(), 0u);
    ASSERT_TRUE(panel.emptyText);
    EXPECT_TRUE(panel.emptyText->gameObject().ActiveInHierarchy());
    EXPECT_NE(panel.emptyText->GetText().find("No pictures yet"), std::string::npos);
    EXPECT_TRUE(Inside(ScreenRectOf(*panel.emptyText), ScreenRectOf(*panel.viewport)));
    Press(panel.closeButton.Get());
    // Closing takes some frames and ends with the panel inactive, not destroyed, so the reference
    // stays usable.
    ASSERT_TRUE(harness->RunUntil([&panel] { return !panel.gameObject().ActiveSelf(); }, 2.0f));
    EXPECT_TRUE(player->IsTappable(Scene().galleryButton.Get()));
}

TEST_P(GalleryTest, GridFitsTheSafeAreaScrollsByDragAndOpensSavesAndClosesAPicture) {
    Keep(24);
    Start();
    GalleryPanel& panel = Open();
    ASSERT_EQ(panel.CellCount(), 24u);
    EXPECT_FALSE(panel.emptyText->gameObject().ActiveSelf());
    EXPECT_NE(panel.countText->GetText().find("24 pictures"), std::string::npos);
    EXPECT_NE(panel.countText->GetText().find("the newest 200 are kept"), std::string::npos);
    for (size_t i = 0; i < panel.CellCount(); ++i) {
        EXPECT_EQ(panel.CellName(i), store->Entries()[i]) << "newest first";
        EXPECT_TRUE(panel.CellLoaded(i)) << i;
    }

    // Layout: the box in the safe area; cells inside the grid and apart; controls inside the box.
    const eng::Rect safe = SafeArea();
    const eng::Rect box = panel.rect->GetScreenRect();
    const eng::Rect grid = panel.viewport->GetScreenRect();
    EXPECT_TRUE(Inside(box, safe)) << "box " << box.y << "+" << box.height << " safe " << safe.y << "+" << safe.height;
    EXPECT_TRUE(Inside(grid, box));
    EXPECT_TRUE(Inside(ScreenRectOf(*panel.closeButton), box));
    EXPECT_FALSE(Overlap(ScreenRectOf(*panel.closeButton), grid));
    std::vector<eng::Rect> shown;
    for (size_t i = 0; i < panel.CellCount(); ++i)
        if (panel.Cell(i)->gameObject().ActiveSelf()) shown.push_back(ScreenRectOf(*panel.Cell(i)));
    // Only active cells were collected; those waiting outside the grid are switched off and would
    // spoil the layout checks.
    ASSERT_GE(shown.size(), 6u) << "two rows at least";
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(Inside(shown[i], grid)) << "cell " << i;
        // Starting at i + 1 compares each pair once and never a cell with itself.
        for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(Overlap(shown[i], shown[j])) << i << " and " << j;
    }
    EXPECT_LT(shown.size(), 24u) << "the rest wait below";
    EXPECT_GT(panel.MaxScroll(), 0.0f);

    // A finger drags the grid up: the first row leaves at the top, cut at the grid's edge.
    const eng::Rect first = ScreenRectOf(*panel.Cell(0));
    const eng::Vec2 from{grid.x + grid.width * 0.5f, grid.y + grid.height * 0.3f};
    const float lift = first.height * 0.5f;
    harness->Drag(0, {from, from + eng::Vec2{0.0f, lift}}, 0.3f);
    Step(2);
    // Scroll is in canvas units and the finger moved in pixels, hence the conversion.
    EXPECT_NEAR(panel.Scroll() * Scale(), lift, 2.0f);
    const eng::Rect moved = ScreenRectOf(*panel.Cell(0));
    EXPECT_NEAR(moved.y, first.y + lift, 2.0f);
    // The lower edge moves and the upper one is clipped. If a cell 200 high ends at a grid top of
    // 1200, half a cell of drag moves its y from 1000 to 1100 and leaves a height of 100.
    EXPECT_NEAR(moved.y + moved.height, grid.y + grid.height, 1.0f) << "cut at the top";
    EXPECT_FALSE(panel.IsViewerOpen()) << "a drag is no tap";

    // Far past the end: the last row rests at the bottom; back past the start: the first row at the top.
    harness->Drag(0, {from, from + eng::Vec2{0.0f, grid.height * 3.0f}}, 0.5f);
    Step(2);
    // The drag asks for three grid heights, more than there is to scroll, and the position must
    // stop exactly at the limit.
    EXPECT_FLOAT_EQ(panel.Scroll(), panel.MaxScroll());
    const eng::Rect last = ScreenRectOf(*panel.Cell(23));
    EXPECT_TRUE(panel.Cell(23)->gameObject().ActiveSelf());
    EXPECT_TRUE(Inside(last, grid));
    // Compared with the height measured before scrolling, when the first cell was uncut.
    EXPECT_NEAR(last.height, first.height, 1.0f) << "whole";
    harness->Drag(0, {from + eng::Vec2{0.0f, grid.height * 0.5f}, from - eng::Vec2{0.0f, grid.height * 3.0f}}, 0.5f);
    Step(2);
    EXPECT_FLOAT_EQ(panel.Scroll(), 0.0f);

    // A tap shows the picture large, "save" writes it to the pictures folder, "close" goes back to the grid.
    Press(panel.Cell(2));
    Step();
    ASSERT_TRUE(panel.IsViewerOpen());
    ASSERT_TRUE(panel.Shown());
    EXPECT_EQ(*panel.Shown(), store->Entries()[2]);
    EXPECT_NE(panel.viewerCaption->GetText().find("Level " + std::to_string(store->Entries()[2].level)),
              std::string::npos);
    // The large picture also comes from the store's worker, so it has to arrive, and a frame has
    // to pass, before its shape is measured.
    Settle();
    Step();
    const eng::Rect frame = panel.viewerFrame->GetScreenRect();
    EXPECT_TRUE(Inside(frame, safe));
    const eng::Rect picture = ScreenRectOf(*panel.viewerImage);
    EXPECT_TRUE(Inside(picture, frame));
    // 64 to 48 is about 1.333. The 16 by 12 thumbnail has the same ratio, so this checks for
    // distortion, not for which of the two is displayed.
    EXPECT_NEAR(picture.width / picture.height, 64.0f / 48.0f, 0.02f);
    for (const eng::Button* b : {panel.saveButton.Get(), panel.viewerCloseButton.Get()}) {
        EXPECT_TRUE(Inside(ScreenRectOf(*b), safe)) << b->gameObject().name;
        EXPECT_FALSE(Overlap(ScreenRectOf(*b), frame)) << b->gameObject().name;
    }
    EXPECT_FALSE(Overlap(ScreenRectOf(*panel.saveButton), ScreenRectOf(*panel.viewerCloseButton)));

    Press(panel.saveButton.Get());
    // One frame lets the tap start the save, settling lets the worker write the file and report,
    // and the last frame shows the status.
    Step();
    Settle();
    Step();
    const std::string saved = folder.path + "/export/sketchbloom-" + store->Entries()[2].FileName();
    EXPECT_EQ(panel.viewerStatus->GetText(), "Saved to " + saved);
    // The export must match the stored file byte for byte.
    EXPECT_EQ(TempFolder::Read(saved), TempFolder::Read(store->Folder() + "/" + store->Entries()[2].FileName()));

    Press(panel.viewerCloseButton.Get());
    Step();
    EXPECT_FALSE(panel.IsViewerOpen());
    Press(panel.closeButton.Get());
    ASSERT_TRUE(harness->RunUntil([&panel] { return !panel.gameObject().ActiveSelf(); }, 2.0f));
    // The store still has its 24 entries; only the panel's cells are released.
    EXPECT_EQ(panel.CellCount(), 0u) << "closed, it holds no thumbnails";
}

// Runs each test once per shape. The names become part of the test names, where GoogleTest accepts
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, GalleryTest,
                         ::testing::Values(Screen{"tablet_3x4", 768, 1024}, Screen{"phone_9x21", 720, 1680}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });
