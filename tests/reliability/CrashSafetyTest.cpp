// The player record and the options are saved the way the game saves them (a
// pause notice to SerializeEventHandler) by a child process that is killed
// with SIGKILL at random moments. After every kill the store must hold one
// whole state: the last acknowledged one or the one being written, never a
// torn, older or missing one.
//
// SB_CRASH_SAFETY_KILLS sets the number of kills (default 1,000, about 7 s;
// scripts/crash-safety.sh picks a fresh seed) and SB_CRASH_SAFETY_SEED the
// random moments.
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/store/PreferenceStore.h"
#include "player/AudioMaster.h"
#include "player/OptionSettings.h"
#include "player/SerializeEventHandler.h"
#include "player/UserData.h"
#include "player/Vibration.h"
#include "tests/engine/store/KillWhileSaving.h"
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using eng::PreferenceStore;
namespace fs = std::filesystem;

namespace {

// Everything a state k holds, derived from k alone, so any mix of two states shows.
struct State {
    int level;
    std::string name;
    int impressions;
    bool music, sound, vibrate;

    static State Of(int k) {
        const size_t length = static_cast<size_t>(k) * 7919u % 24000u; // up to several file-system blocks
        return {
            k, std::string(length, static_cast<char>('a' + k % 26)), k * 3, k % 2 == 0, k / 2 % 2 == 0, k / 3 % 2 == 0};
    }
};

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

void ForgetProcessState() {
    UserData::Unload();
    OptionSettings::Reset();
    AudioMaster::ReleaseInstance();
    Vibration::Reset();
}

// Child: starts as the game does (the handler reads record and options), then
// saves ever newer states through the pause notice and acknowledges each one
// on the pipe once the notice has returned.
[[noreturn]] void SaveForever(const std::string& path, int ackFd) {
    eng::Log::SetQuiet(true);
    ForgetProcessState();
    PreferenceStore::UseFile(path);
    eng::Engine engine;
    engine.CreateObject("Serialize")->AddComponent<SerializeEventHandler>();
    engine.Frame(1.0f / 60.0f);
    if (!UserData::current) _exit(3);
    int k = UserData::current->level;
    for (;;) {
        const State s = State::Of(++k);
        UserData::current->level = s.level;
        UserData::current->name = s.name;
        UserData::current->adsData.interstitialImpression = s.impressions;
        OptionSettings::musicEnabled = s.music;
        OptionSettings::soundEnabled = s.sound;
        OptionSettings::vibrateEnabled = s.vibrate;
        engine.NotifyPause(true);
        engine.NotifyPause(false);
        if (::write(ackFd, &k, sizeof k) != static_cast<ssize_t>(sizeof k)) _exit(4);
    }
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("crash-safety-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        ForgetProcessState();
        PreferenceStore::UseMemory();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

TEST_F(CrashSafety, KilledSaveLeavesTheLastOrTheNextWholeRecordAndOptions) {
    const int kills = EnvInt("SB_CRASH_SAFETY_KILLS", 1000);
    const unsigned seed = static_cast<unsigned>(EnvInt("SB_CRASH_SAFETY_SEED", 20251223));
    const std::string path = (folder / "prefs.json").string();
    std::mt19937 random(seed);
    // Most kills land within a save or two of the first acknowledgement; some later.
    std::uniform_int_distribution<int> delayUs(0, 6000);
    int lastSeen = 0, insideWrite = 0, onNext = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1) + " of " + std::to_string(kills));
        const KilledSaver killed =
            KillWhileSaving([&](int fd) { SaveForever(path, fd); }, static_cast<unsigned>(delayUs(random)));
        ASSERT_EQ(killed.failure, "");
        const int acked = killed.lastAcknowledged;
        insideWrite += fs::exists(path + ".tmp") ? 1 : 0;

        // A fresh start on what the kill left.
        ForgetProcessState();
        eng::LogCapture log;
        PreferenceStore::UseFile(path);
        const std::string text = PreferenceStore::GetString(UserData::kStoreKey);
        const std::unique_ptr<UserData> record = UserData::FromJson(text);
        ASSERT_TRUE(record) << "no whole player record after the kill: " << text.substr(0, 80);
        for (const std::string& key : PreferenceStore::Keys())
            EXPECT_EQ(key.find(".unreadable-"), std::string::npos) << "something was kept aside: " << key;
        const int k = record->level;
        EXPECT_GE(k, acked) << "an acknowledged save was lost";
        EXPECT_LE(k, acked + 1) << "a state from the future";
        EXPECT_GE(k, lastSeen);
        const State s = State::Of(k);
        EXPECT_EQ(record->name, s.name) << "record fields from two saves";
        EXPECT_EQ(record->adsData.interstitialImpression, s.impressions);
        OptionSettings::Initialize();
        EXPECT_EQ(OptionSettings::musicEnabled, s.music) << "options from another save than the record";
        EXPECT_EQ(OptionSettings::soundEnabled, s.sound);
        EXPECT_EQ(OptionSettings::vibrateEnabled, s.vibrate);
        for (const auto& line : log.Lines())
            EXPECT_NE(line.find("removed unfinished"), std::string::npos) << "unexpected report: " << line;
        onNext += k == acked + 1 ? 1 : 0;
        lastSeen = k;
        PreferenceStore::UseMemory();
        if (HasFailure()) break;
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    RecordProperty("kills", kills);
    RecordProperty("kills_inside_a_write", insideWrite);
    std::printf("crash-safety: %d kills (seed %u), %d inside a write, %d found the save in flight, %d states saved, "
                "every one whole\n",
                kills, seed, insideWrite, onNext, lastSeen);
}

} // namespace
