#include "engine/app/Application.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/TouchUtility.h"
#include "game/level/LevelController.h"
#include "presentation/GameSounds.h"
#include "presentation/MusicMaker.h"
#include "tests/game/PlayTestSupport.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

TEST(ScriptParseInt, ReadsDecimalsWithBlanksAndASignOnly) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"\t-4\n", -4},
        {"+7", 7},
        {"0", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"++1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Script::ParseInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(ScriptBounds, AnEmptyBoundTakesTheFirstRectangleWhole) {
    const eng::Vec4 first = Script::Encapsulate(Script::EmptyBound(), {10, 20}, {4, 6});
    EXPECT_EQ(first, eng::Vec4(8, 17, 12, 23));
    const eng::Vec4 both = Script::Encapsulate(first, {0, 0}, {2, 2});
    EXPECT_EQ(both, eng::Vec4(-1, -1, 12, 23));
    EXPECT_EQ(Script::Encapsulate(both, {5, 5}, {1, 1}), both) << "a rectangle inside changes nothing";
}

TEST_F(PlayFixture, TouchUtilityReportsTouchesAndWhetherTheyAreOnTheInterface) {
    StartWith({testlevels::Simple(1)});
    ASSERT_TRUE(player->WaitForLoading());
    EXPECT_EQ(TouchUtility::TouchCount(), 0);
    harness->TouchDown(3, {360, 700});
    Step();
    ASSERT_EQ(TouchUtility::TouchCount(), 1);
    EXPECT_EQ(TouchUtility::GetTouch(0).fingerId, 3);
    EXPECT_FALSE(TouchUtility::TouchedUI());
    harness->TouchDown(4, ScriptedPlayer::ScreenCenter(*Scene().backButton));
    Step();
    EXPECT_FALSE(TouchUtility::TouchedUI()) << "only the first touch is asked about";
    EXPECT_TRUE(TouchUtility::TouchedUI(4));
    EXPECT_FALSE(TouchUtility::TouchedUI(3));
    // The switch is for others to read; the touches do not depend on it.
    TouchUtility::Enabled(false);
    EXPECT_EQ(TouchUtility::TouchCount(), 2);
    TouchUtility::Enabled(true);
}

TEST_F(PlayFixture, VibrateFollowsTheOption) {
    StartWith({testlevels::Simple(1)});
    eng::LogCapture log;
    Controller().Vibrate();
    EXPECT_EQ(log.Count("Vibration: pop"), 1);
    OptionSettings::vibrateEnabled = false;
    Controller().Vibrate();
    EXPECT_EQ(log.Count("Vibration: pop"), 1);
    OptionSettings::vibrateEnabled = true;
    Controller().Vibrate();
    EXPECT_EQ(log.Count("Vibration: pop"), 2);
}

TEST_F(PlayFixture, StartUpSetsTheFrameRateAndTheScreenCallbacks) {
    StartWith({testlevels::Simple(1)});
    Step();
    EXPECT_EQ(eng::Application::TargetFrameRate(), 60);
    EXPECT_TRUE(Vibration::IsInitialized());
    const PlayUIController& ui = *Scene().playUI;
    EXPECT_TRUE(ui.OnColorChoosen && ui.OnColorDrawDone && ui.OnNextLevel && ui.OnReplayLevel);
    EXPECT_EQ(Controller().CurrentDrawMode(), DrawMode::Line);
    // The music is made after the first frame (after the sounds filled in later), a few steps a frame,
    // and starts once made.
    const int frames = GameSounds::kLaterCount + GameSounds::MusicSteps::StepCount() / MusicMaker::kStepsPerFrame + 3;
    for (int i = 0; i < frames && !Controller().musicSFX->isPlaying(); ++i) Step();
    EXPECT_TRUE(Controller().musicSFX->isPlaying());
    EXPECT_EQ(Controller().musicSFX->clip, MusicMaker::Made());
    ASSERT_TRUE(Controller().musicSFX->clip);
    EXPECT_TRUE(Controller().musicSFX->loop);
    // The sounds first needed at the first stroke were filled in long before.
    EXPECT_EQ(MusicMaker::LaterQueued(), 0u);
    const eng::AudioClip& win = *ui.levelCompleteSFX->clip;
    const float* data = win.Data();
    EXPECT_TRUE(std::any_of(data, data + win.Samples() * static_cast<size_t>(win.Channels()),
                            [](float v) { return v != 0.0f; }));
}

// Made once per process: a scene built after it is given the same music when it is built.
TEST_F(PlayFixture, TheMusicIsMadeOncePerProcess) {
    StartWith({testlevels::Simple(1)});
    for (int i = 0; i < 200 && !MusicMaker::Made(); ++i) Step();
    ASSERT_TRUE(MusicMaker::Made());
    const auto music = MusicMaker::Made();
    StartWith({testlevels::Simple(1)});
    EXPECT_EQ(Controller().musicSFX->clip, music);
    EXPECT_TRUE(Controller().musicSFX->isPlaying());
}

TEST(PlaySceneLevels, AFaultyCatalogueStopsTheGameWithTheFileNamed) {
    PlayScene::Settings settings;
    std::string error;
    EXPECT_FALSE(PlayScene::LoadLevels("/nonexistent/catalogue.json", settings, error));
    EXPECT_NE(error.find("/nonexistent/catalogue.json"), std::string::npos) << error;
    EXPECT_FALSE(settings.levels);
}

// A broken level costs that level: the game starts on the others and names
// the fault in the log when the file is opened (start-up reads only the list
// and the first file that reads); the levels are the files that read, in
// their order, as if all had been read at start; with no good level the game
// does not start.
TEST(PlaySceneLevels, ABrokenLevelIsSkippedWithItsMessage) {
    eng::Engine engine;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sb_skip_broken_level";
    std::filesystem::create_directories(dir);
    testlevels::Level good;
    good.Outline("o", testlevels::RectSpline({-10, -10, 10, 10}));
    good.Area("a", {-10, -10, 10, 10});
    std::ofstream(dir / "good.json") << good.Json("Good");
    std::ofstream(dir / "other.json") << good.Json("Other");
    testlevels::Level noArea;
    noArea.Outline("o", testlevels::RectSpline({-10, -10, 10, 10}));
    std::ofstream(dir / "bad.json") << noArea.Json("Bad");
    const std::string message =
        (dir / "bad.json").string() +
        ": (level): colorSplines: a level needs at least one colourable area (a colour spline with colorAreaPoints)";
    std::ofstream(dir / "mixed.json") << R"({"levels": ["bad.json", "good.json"]})";
    std::ofstream(dir / "later.json") << R"({"levels": ["good.json", "bad.json", "other.json"]})";
    std::ofstream(dir / "allbad.json") << R"({"levels": ["bad.json"]})";
    auto count = [](const eng::LogCapture& log, const std::string& line) {
        return std::count(log.Lines().begin(), log.Lines().end(), line);
    };

    PlayScene::Settings settings;
    std::string error;
    {
        eng::LogCapture log;
        ASSERT_TRUE(PlayScene::LoadLevels((dir / "mixed.json").string(), settings, error)) << error;
        ASSERT_TRUE(settings.levels);
        EXPECT_EQ(count(log, message), 1);
        EXPECT_EQ(settings.levels->GetLevelTemplate(1).name, "Good");
        EXPECT_EQ(settings.levels->GetLevelTemplate(2).name, "Good");
        EXPECT_EQ(settings.levels->GetLevelTemplate(3).name, "Good");
        EXPECT_EQ(count(log, message), 1) << "logged once, not on every open";
    }
    {
        PlayScene::Settings later;
        eng::LogCapture log;
        ASSERT_TRUE(PlayScene::LoadLevels((dir / "later.json").string(), later, error)) << error;
        EXPECT_EQ(count(log, message), 0) << "a file not opened yet is not read";
        EXPECT_EQ(later.levels->GetLevelTemplate(1).name, "Good");
        EXPECT_EQ(count(log, message), 0);
        EXPECT_EQ(later.levels->GetLevelTemplate(2).name, "Other");
        EXPECT_EQ(count(log, message), 1);
        EXPECT_EQ(count(log, (dir / "later.json").string() + ": 1 of 3 levels skipped; playing the other 2"), 1);
        // Two levels: the third is the first again, the way it was when every file was read at start.
        EXPECT_EQ(later.levels->GetLevelTemplate(3).name, "Good");
        EXPECT_EQ(later.levels->GetLevelTemplate(4).name, "Other");
        EXPECT_EQ(later.levels->GetLevelTemplate(5).name, "Good");
        eng::GameObject* root = later.levels->GetLevelTemplate(5).Instantiate();
        EXPECT_NE(root->GetComponent<LevelController>(), nullptr);
        EXPECT_EQ(count(log, message), 1);
    }
    {
        // A returning player far along asks for a high level first: the same template as in order.
        PlayScene::Settings far;
        ASSERT_TRUE(PlayScene::LoadLevels((dir / "later.json").string(), far, error)) << error;
        EXPECT_EQ(far.levels->GetLevelTemplate(4).name, "Other");
        EXPECT_EQ(far.levels->GetLevelTemplate(1).name, "Good");
        EXPECT_EQ(far.levels->GetLevelTemplate(3).name, "Good");
    }

    PlayScene::Settings none;
    EXPECT_FALSE(PlayScene::LoadLevels((dir / "allbad.json").string(), none, error));
    EXPECT_EQ(error, message);
    EXPECT_FALSE(none.levels);
    std::filesystem::remove_all(dir);
}
