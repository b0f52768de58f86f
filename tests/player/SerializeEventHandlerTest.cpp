/*
 * Checks how the handler loads options and the player record at start, sets the mixer levels from
 * them, and saves on pause and quit. `RecordingBackend` keeps each flush as an entry in `writes`,
 * which serves both as the disk and as a count of saves. `Restart` plays a new process: it drops
 * the engine and the static state but keeps `writes`, so only what was flushed comes back. A test
 * therefore has to call `StartScene` again after it.
 */
#include "player/SerializeEventHandler.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceBackend.h"
#include "engine/store/PreferenceStore.h"
#include "player/AudioMaster.h"
#include "player/OptionSettings.h"
#include "player/UserData.h"
#include "player/Vibration.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using eng::PreferenceStore;

namespace {

// Storage that starts empty and records every write (a write is one flush).
class RecordingBackend final : public eng::PreferenceBackend {
public:
    // Keeps a reference to the fixture's list, so the contents outlive the backend and the next
    // one can read them.
    explicit RecordingBackend(std::vector<std::string>& writes) : writes(writes) {}
    ReadStatus Read(std::string& text) override {
        // Only the newest flush counts as the stored text, and an empty list stands for a first
        // start with no file.
        if (writes.empty()) return ReadStatus::Missing;
        text = writes.back();
        return ReadStatus::Found;
    }
    bool Write(const std::string& text) override {
        writes.push_back(text);
        return true;
    }
    std::optional<std::string> KeepAside() override { return std::nullopt; }
    std::string Describe() const override { return "recording"; }

private:
    std::vector<std::string>& writes;
};

// Each test is one fresh process start over the store left by the last "run".
class SerializeEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetProcessState();
        PreferenceStore::UseBackend(std::make_unique<RecordingBackend>(writes));
    }
    // The store is switched to memory before `DeleteAll`, so the deletion is not recorded as a
    // write, and before the fixture destroys the list that the backend refers to.
    void TearDown() override {
        ForgetProcessState();
        PreferenceStore::UseMemory();
        PreferenceStore::DeleteAll();
    }
    // These services live in static state, which would otherwise carry one test's options, record
    // and levels into the next.
    static void ForgetProcessState() {
        UserData::Unload();
        OptionSettings::Reset();
        AudioMaster::ReleaseInstance();
        Vibration::Reset();
    }
    // A new process on the same storage.
    void Restart() {
        // The engine goes away without a pause or quit notice, so unsaved changes are lost. The
        // new one is made last, when the state is blank and the storage is in place.
        engine.reset();
        ForgetProcessState();
        PreferenceStore::UseBackend(std::make_unique<RecordingBackend>(writes));
        engine = std::make_unique<eng::Engine>();
    }
    // The result is null when the new handler removes itself during its own start-up.
    SerializeEventHandler* StartScene(const char* name = "Serializer", bool survives = false) {
        return eng::GameObject::Create(name)->AddComponent<SerializeEventHandler>(survives);
    }
    static float Param(const char* name) {
        // No level used here comes near 999, so a failed lookup cannot be taken for a real one.
        float db = 999.0f;
        EXPECT_TRUE(AudioMaster::GetInstance().audioMixer->GetFloat(name, db));
        return db;
    }

    std::vector<std::string> writes;
    std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
};

TEST_F(SerializeEventHandlerTest, NewPlayerStartsWithEverythingOnAndBothGroupsAtFullLevel) {
    // Levels left low by anything before start-up are set, not assumed.
    AudioMaster::GetInstance().audioMixer->SetFloat("MusicVolume", -30.0f);
    AudioMaster::GetInstance().audioMixer->SetFloat("EffectVolume", -30.0f);
    StartScene();
    EXPECT_TRUE(UserData::IsLoaded());
    EXPECT_EQ(UserData::current->session, 1);
    EXPECT_TRUE(OptionSettings::musicEnabled);
    EXPECT_TRUE(OptionSettings::soundEnabled);
    EXPECT_TRUE(OptionSettings::vibrateEnabled);
    EXPECT_FLOAT_EQ(Param("MusicVolume"), 0.0f);
    EXPECT_FLOAT_EQ(Param("EffectVolume"), 0.0f);
    EXPECT_TRUE(writes.empty()) << "start-up stores nothing";
}

struct StartCase {
    const char* what;
    int music, sound;
    float musicDb, effectDb;
};

TEST_F(SerializeEventHandlerTest, StoredOptionsSetTheGroupLevelsAtStart) {
    const StartCase cases[] = {
        {"music off", 0, 1, -80.0f, 0.0f},
        {"sound off", 1, 0, 0.0f, -80.0f},
        {"both off", 0, 0, -80.0f, -80.0f},
        {"an unknown value is off", 7, 1, -80.0f, 0.0f},
    };
    // Only the stored value 1 means on, so 7 gives -80 dB like 0 does. The `sound` key governs the
    // effect group, and neither key may move the master.
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        PreferenceStore::SetInt("music", c.music);
        PreferenceStore::SetInt("sound", c.sound);
        // Without this flush, the restart would read the previous row's values.
        PreferenceStore::Save();
        Restart();
        StartScene();
        EXPECT_FLOAT_EQ(Param("MusicVolume"), c.musicDb);
        EXPECT_FLOAT_EQ(Param("EffectVolume"), c.effectDb);
        EXPECT_FLOAT_EQ(Param("MasterVolume"), 0.0f) << "the master keeps its authored level";
    }
}

TEST_F(SerializeEventHandlerTest, PauseStoresOptionsAndRecordAndResumeStoresNothing) {
    StartScene();
    OptionSettings::musicEnabled = false;
    OptionSettings::vibrateEnabled = false;
    UserData::current->level = 7;

    // Four keys are stored, yet they must go out in a single flush.
    engine->NotifyPause(true);
    ASSERT_EQ(writes.size(), 1u) << "one flush to disk";
    for (const char* key : {"\"music\"", "\"sound\"", "\"vibrate\"", "\"user_data\""})
        EXPECT_NE(writes.back().find(key), std::string::npos) << key;
    // The default of -1 sets a missing key apart from a stored 0.
    EXPECT_EQ(PreferenceStore::GetInt("music", -1), 0);
    EXPECT_EQ(PreferenceStore::GetInt("sound", -1), 1);
    EXPECT_EQ(PreferenceStore::GetInt("vibrate", -1), 0);
    EXPECT_NE(PreferenceStore::GetString("user_data").find("\"level\":7"), std::string::npos);

    // These changes come after the save and before the resume. After the restart below, sound is
    // on and the level is 7 again, which shows that they never reached the storage.
    OptionSettings::soundEnabled = false;
    UserData::current->level = 8;
    engine->NotifyPause(false);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_EQ(PreferenceStore::GetInt("sound", -1), 1) << "resuming writes nothing";

    // What the next run sees.
    Restart();
    StartScene();
    EXPECT_FALSE(OptionSettings::musicEnabled);
    EXPECT_TRUE(OptionSettings::soundEnabled);
    EXPECT_FALSE(OptionSettings::vibrateEnabled);
    EXPECT_EQ(UserData::current->level, 7);
    // The pause stored session 1, and the new start counts it up.
    EXPECT_EQ(UserData::current->session, 2);
}

TEST_F(SerializeEventHandlerTest, QuitSavesAndAKilledProcessLosesUnsavedToggles) {
    StartScene();
    OptionSettings::musicEnabled = false;
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.0f);
    EXPECT_FLOAT_EQ(Param("MusicVolume"), -80.0f) << "the mixer follows at once";
    // Killed: no pause, no quit.
    Restart();
    StartScene();
    EXPECT_TRUE(OptionSettings::musicEnabled);
    EXPECT_FLOAT_EQ(Param("MusicVolume"), 0.0f);

    OptionSettings::soundEnabled = false;
    engine->NotifyQuit();
    // This is the first flush of the whole test, which also proves that the killed run wrote
    // nothing.
    ASSERT_EQ(writes.size(), 1u);
    Restart();
    StartScene();
    EXPECT_FALSE(OptionSettings::soundEnabled);
    EXPECT_FLOAT_EQ(Param("EffectVolume"), -80.0f);
}

TEST_F(SerializeEventHandlerTest, PauseCancelsVibrationOnlyOnceTheServiceIsUp) {
    StartScene();
    {
        // The block ends this capture before the second one begins, so each counts only its own
        // pause.
        eng::LogCapture log;
        engine->NotifyPause(true);
        EXPECT_EQ(log.Count("Vibration: cancel"), 0);
    }
    engine->NotifyPause(false);
    Vibration::Initialize();
    eng::LogCapture log;
    engine->NotifyPause(true);
    EXPECT_EQ(log.Count("Vibration: cancel"), 1);
}

TEST_F(SerializeEventHandlerTest, ASecondHandlerRemovesItselfAndDoesNothingElse) {
    SerializeEventHandler* first = StartScene("Serializer");
    OptionSettings::musicEnabled = false; // a second start-up would not touch it, nor the levels
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, 0.0f);
    eng::LogCapture log;
    SerializeEventHandler* second = StartScene("Serializer (1)");
    EXPECT_EQ(second, nullptr) << "destroyed during its own start-up";
    EXPECT_EQ(log.Count("Duplicate Singleton: Destroy Serializer (1)"), 1);
    // The duplicate's whole object must be gone, not just its component, and the root that remains
    // must be the first handler's.
    ASSERT_EQ(engine->RootCount(), 1u);
    EXPECT_EQ(engine->GetRoot(0), &first->gameObject());
    EXPECT_FLOAT_EQ(Param("MusicVolume"), -80.0f);
    // A second start-up that loaded the record again could have counted another session.
    EXPECT_EQ(UserData::current->session, 1);

    engine->NotifyPause(true);
    EXPECT_EQ(writes.size(), 1u) << "only the remaining handler saves";
}

TEST_F(SerializeEventHandlerTest, SurvivesSceneLoadsOnlyWhenMarked) {
    for (bool survives : {true, false}) {
        SCOPED_TRACE(survives);
        // Each pass needs a new engine, since a handler that survived the first pass would make
        // the next one a duplicate that removes itself.
        Restart();
        engine->AddScene([](eng::Engine&) {});
        engine->LoadScene(0);
        // The `Ref` turns false once its target is destroyed, which a raw pointer could not show
        // after the second load.
        eng::Ref<SerializeEventHandler> ref(StartScene("Serializer", survives));
        engine->LoadScene(0);
        EXPECT_EQ(static_cast<bool>(ref), survives);
    }
}

} // namespace
