/*
 * Plays simple levels with scripted touches and checks when the hint bubble appears, what it says
 * and where it sits. The helpers look the hint up in the current scene on each call, so they keep
 * working after Restart and StartWith have built a new one. The first test walks through drawing,
 * picking a colour and rubbing, then repeats the walk to see that the finished hints stay away.
 */
#include "area/ColorArea.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/FirstLevelHint.h"
#include "presentation/PencilController.h"
#include "tests/game/PlayTestSupport.h"

using eng::Vec2;

// The first level's hints as a new player meets them, and never again once done.
class FirstLevelHintTest : public PlayFixture {
protected:
    FirstLevelHint& Hint() { return *Scene().hint; }
    // A bubble still fading in or out doesn't count as showing, so the tests allow time for the
    // fade first.
    bool Showing() { return Hint().bubble->gameObject().ActiveInHierarchy() && Hint().group->alpha > 0.99f; }
    std::string Text() { return Hint().label->GetText(); }
    eng::Rect Bubble() { return Hint().bubble->GetScreenRect(); }
    // The bubble sits beside the pencil's tip: on screen, and within a
    // bubble's width of it.
    ::testing::AssertionResult BesidePencil() {
        const Vec2 tip = ToScreen(Controller().pencilInstance->GetPosition());
        const eng::Rect r = Bubble();
        // The gap is zero while the tip is within the bubble's span. With r.x 100 and width 200, a
        // tip at 350 gives 350 - 300 = 50, and a tip at 150 gives 0.
        const float dx = std::max({r.x - tip.x, 0.0f, tip.x - (r.x + r.width)});
        const float dy = std::max({r.y - tip.y, 0.0f, tip.y - (r.y + r.height)});
        // The limits are fixed at 720 by 1280 pixels, so this helper suits only a screen of that
        // size.
        if (r.x < 0.0f || r.y < 0.0f || r.x + r.width > 720.0f || r.y + r.height > 1280.0f)
            return ::testing::AssertionFailure() << "off screen";
        if (dx > r.width || dy > r.width)
            return ::testing::AssertionFailure() << "far from the pencil " << dx << ", " << dy;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(FirstLevelHintTest, HoldToDrawUntilTracedThenRubToColourUntilRubbedThenNeverAgain) {
    StartWith({testlevels::Simple(2)});
    ASSERT_TRUE(player->WaitForLoading());
    EXPECT_FALSE(Showing()) << "not over the loading screen";
    harness->RunSeconds(0.6f);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Text(), "hold to draw");
    EXPECT_TRUE(BesidePencil());
    EXPECT_EQ(Controller().CanDraw(), true);

    // A finger down hides it; lifted before anything was traced, it comes back.
    harness->TouchDown(0, {360, 700});
    harness->RunSeconds(0.1f); // less than the pencil's drop
    // Asks for the hint's state, not its visibility: Showing would already be false halfway
    // through a fade.
    EXPECT_EQ(Hint().Shown(), FirstLevelHint::Hint::None);
    harness->TouchUp(0);
    harness->RunSeconds(0.6f);
    // Makes sure the short touch drew nothing; otherwise the hint's return would prove nothing
    // about an untraced outline.
    ASSERT_EQ(Controller().CurrentLineDrawDistance(), 0.0f);
    EXPECT_TRUE(Showing());
    EXPECT_FALSE(FirstLevelHint::Done(FirstLevelHint::Hint::Draw));

    TraceAllOutlines();
    EXPECT_TRUE(FirstLevelHint::Done(FirstLevelHint::Hint::Draw));
    EXPECT_FALSE(Showing()) << "nothing before the pick";
    PickColor(0);
    harness->RunSeconds(0.4f);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Text(), "rub to colour");
    EXPECT_TRUE(BesidePencil());

    // Touches go through the bubble to the picture.
    const eng::Rect r = Bubble();
    harness->TouchDown(0, {r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    for (int i = 0; i < 60; ++i) {
        // Two sweeps to the right in 4 pixel moves, one a frame: the offset runs from 0 to 116,
        // then jumps back to 0 at i = 30.
        harness->TouchMove(0, {r.x + r.width * 0.5f + 4.0f * static_cast<float>(i % 30), r.y + r.height * 0.5f});
        Step();
    }
    harness->TouchUp(0);
    harness->RunSeconds(0.4f);
    EXPECT_GT(Controller().CurrentColorArea()->GetDrawLength(), FirstLevelHint::kRubDoneLength);
    EXPECT_TRUE(FirstLevelHint::Done(FirstLevelHint::Hint::Rub));
    EXPECT_FALSE(Showing());

    // Level 1 again in a new process: both were done, neither shows.
    Restart();
    StartWith({testlevels::Simple(2)});
    ASSERT_TRUE(player->WaitForLoading());
    harness->RunSeconds(0.6f);
    EXPECT_FALSE(Showing());
    TraceAllOutlines();
    PickColor(0);
    harness->RunSeconds(0.4f);
    EXPECT_FALSE(Showing());
}

TEST_F(FirstLevelHintTest, OnlyTheFirstLevelHints) {
    StartWith({testlevels::Simple(1), testlevels::Simple(1)}, 2);
    ASSERT_TRUE(player->WaitForLoading());
    harness->RunSeconds(0.6f);
    EXPECT_FALSE(Showing());
    TraceAllOutlines();
    PickColor(0);
    harness->RunSeconds(0.4f);
    EXPECT_FALSE(Showing());
    // Tracing on another level must not use up the hint.
    EXPECT_FALSE(FirstLevelHint::Done(FirstLevelHint::Hint::Draw));
}
