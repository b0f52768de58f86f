/*
 * Plays the shipped levels from start to win with a ScriptedPlayer and checks how the game moves
 * between them. The tests cover the loading phase, going to the next level, wrapping round after
 * the last template, and replay. A test picks a level with StartAt, lets PlayLevel finish it, and
 * then compares the saved level number and the loaded instance with what it expects.
 */
#include "game/level/LevelController.h"
#include "outline/MasterOutline.h"
#include "presentation/LoadingController.h"
#include "tests/game/PlayTestSupport.h"

// The scripted player, touches only, through the shipped catalogue.
TEST_F(PlayFixture, PlaysFromStartUpToLevelTwoAndOnPastTheLastTemplate) {
    StartAt(1);
    Step();
    // The loading animation comes first; the first outline waits for it.
    ASSERT_TRUE(Scene().loading->IsLoading());
    // Guards the [0] on the next line, which must not be reached with an empty list.
    ASSERT_FALSE(Controller().MasterOutlineInstances().empty());
    EXPECT_FALSE(Controller().MasterOutlineInstances()[0]->gameObject().ActiveSelf());
    EXPECT_FALSE(Controller().CanDraw());
    // The name is kept rather than the instance, because the instance is replaced with each level.
    // An equal name later shows that the same template was loaded.
    const std::string firstName = Controller().levelInstance->gameObject().name;

    for (int level = 1; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const ScriptedPlayer::LevelResult r = player->PlayLevel();
        // Stops at once on a loss, since the next button pressed below belongs to a won level.
        ASSERT_TRUE(r.won) << r.failure;
        EXPECT_EQ(r.level, level);
        EXPECT_EQ(r.areas, static_cast<int>(Controller().ColorAreaInstances().size()));
        ASSERT_TRUE(player->PressNext()) << player->LastFailure();
        EXPECT_EQ(UserData::current->level, level + 1);
    }
    // Skip ahead to the last template; next from there wraps to the first.
    ASSERT_TRUE(player->PlayLevel().won) << player->LastFailure();
    const int count = static_cast<int>(Catalogue()->levelTemplates.size());
    // Changed after the win, so that pressing next counts on from here. With 5 templates the level
    // would go from 5 to 6, and level 6 loads template 1 again.
    UserData::current->level = count;
    ASSERT_TRUE(player->PressNext()) << player->LastFailure();
    EXPECT_EQ(UserData::current->level, count + 1);
    EXPECT_EQ(Controller().levelInstance->gameObject().name, firstName);
    const ScriptedPlayer::LevelResult wrapped = player->PlayLevel();
    EXPECT_TRUE(wrapped.won) << wrapped.failure;
    EXPECT_EQ(wrapped.level, count + 1);
}

TEST_F(PlayFixture, EveryShippedLevelCanBeWonByTouch) {
    const int count = static_cast<int>(Catalogue()->levelTemplates.size());
    for (int level = 1; level <= count; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Gives each level a new start, so that nothing left over from the previous one can affect
        // the result.
        Restart();
        StartAt(level);
        const ScriptedPlayer::LevelResult r = player->PlayLevel();
        // Does not stop the loop, so one run reports every level that fails, labelled by the trace
        // above.
        EXPECT_TRUE(r.won) << r.failure;
    }
}

TEST_F(PlayFixture, WrappedLevelPlaysTheFirstTemplate) {
    const int wrapped = static_cast<int>(Catalogue()->levelTemplates.size()) + 1;
    StartAt(1);
    // Copied before Restart(), because the instance it is read from belongs to the run being
    // replaced.
    const std::string firstName = Controller().levelInstance->gameObject().name;
    Restart();
    StartAt(wrapped);
    EXPECT_EQ(Controller().levelInstance->gameObject().name, firstName);
    const ScriptedPlayer::LevelResult r = player->PlayLevel();
    EXPECT_TRUE(r.won) << r.failure;
    EXPECT_EQ(r.level, wrapped);
}

TEST_F(PlayFixture, ReplayRebuildsTheSameLevel) {
    StartAt(1);
    ASSERT_TRUE(player->PlayLevel().won) << player->LastFailure();
    // Both references are taken before the replay so they can be checked after it. A Ref tests
    // false once its object is destroyed, which is how the outline's removal is seen.
    const eng::Ref<LevelController> before = Controller().levelInstance;
    const eng::Ref<MasterOutline> firstOutline = Controller().MasterOutlineInstances()[0];
    ASSERT_TRUE(player->PressReplay()) << player->LastFailure();
    EXPECT_EQ(UserData::current->level, 1);
    EXPECT_FALSE(Controller().levelInstance == before);
    EXPECT_FALSE(firstOutline) << "the old outlines go with the cleared level";
    EXPECT_FALSE(Controller().MasterOutlineInstances()[0]->IsCompleted());
    EXPECT_TRUE(Scene().playUI->playTopCanvasGroup->gameObject().ActiveSelf()) << "top bar back";
    EXPECT_FALSE(Scene().playUI->levelCompletedPanel->ActiveSelf()) << "win panel gone";
    // Winning once more shows that the rebuilt level works and does not just look reset.
    const ScriptedPlayer::LevelResult again = player->PlayLevel();
    EXPECT_TRUE(again.won) << again.failure;
    EXPECT_EQ(again.level, 1);
}
