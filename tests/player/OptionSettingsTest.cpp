/*
 * Checks how OptionSettings carries three on/off flags between static variables and the preference
 * store. Initialize reads the store once and then leaves the flags alone until Reset, and Save
 * writes them back as 1 or 0. Store and flags are both shared by the whole program, so each test
 * starts and ends by clearing them.
 */
#include "player/OptionSettings.h"
#include "engine/store/PreferenceStore.h"
#include <gtest/gtest.h>
#include <optional>

using eng::PreferenceStore;

namespace {

class OptionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory first, so that DeleteAll empties this store and not one that keeps real
        // preferences.
        PreferenceStore::UseMemory();
        PreferenceStore::DeleteAll();
        OptionSettings::Reset();
    }
    void TearDown() override {
        OptionSettings::Reset();
        PreferenceStore::DeleteAll();
    }
};

struct StoredCase {
    const char* what;
    std::optional<int> stored; // nothing: no entry
    bool on;
};

// With no entry an option is on, so a new player hears everything. A stored 2 or -1 counts as off,
// because the value is compared with 1 and not merely tested for being non-zero.
TEST_F(OptionSettingsTest, AnOptionIsOnExactlyWhenItsStoredValueIsOne) {
    const StoredCase cases[] = {
        {"new player", std::nullopt, true}, {"on", 1, true}, {"off", 0, false}, {"two", 2, false},
        {"minus one", -1, false},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {OptionSettings::kMusicKey, OptionSettings::kSoundKey, OptionSettings::kVibrateKey}) {
            SCOPED_TRACE(key);
            PreferenceStore::DeleteAll();
            // Reset has to come before Initialize in each round, as otherwise only the first round
            // would read the store. The entry is written in between for the same reason.
            OptionSettings::Reset();
            if (c.stored) PreferenceStore::SetInt(key, *c.stored);
            OptionSettings::Initialize();
            const bool music = OptionSettings::musicEnabled, sound = OptionSettings::soundEnabled,
                       vibrate = OptionSettings::vibrateEnabled;
            // Only the option under this key follows the stored value.
            EXPECT_EQ(music, key == OptionSettings::kMusicKey ? c.on : true);
            // Compares pointers, which works because key was copied from these same constants.
            // With 0 stored under the sound key, sound is off while music and vibrate, having no
            // entry, stay on.
            EXPECT_EQ(sound, key == OptionSettings::kSoundKey ? c.on : true);
            EXPECT_EQ(vibrate, key == OptionSettings::kVibrateKey ? c.on : true);
        }
    }
}

TEST_F(OptionSettingsTest, InitializeReadsTheStoreOnlyOnce) {
    PreferenceStore::SetInt("music", 0);
    OptionSettings::Initialize();
    EXPECT_FALSE(OptionSettings::musicEnabled);
    PreferenceStore::SetInt("music", 1);
    OptionSettings::musicEnabled = false;
    // This option has no entry, so a second read would turn it on again and be noticed.
    OptionSettings::vibrateEnabled = false;
    OptionSettings::Initialize();
    EXPECT_FALSE(OptionSettings::musicEnabled) << "the second call must not read again";
    EXPECT_FALSE(OptionSettings::vibrateEnabled) << "nor overwrite flags changed in memory";
}

TEST_F(OptionSettingsTest, SaveWritesOneOrZeroForEachFlag) {
    OptionSettings::Initialize();
    OptionSettings::musicEnabled = false;
    OptionSettings::soundEnabled = true;
    OptionSettings::vibrateEnabled = false;
    OptionSettings::Save();
    // The fallback of -1 is neither of the written values, so a key that was never saved fails the
    // check.
    EXPECT_EQ(PreferenceStore::GetInt("music", -1), 0);
    EXPECT_EQ(PreferenceStore::GetInt("sound", -1), 1);
    EXPECT_EQ(PreferenceStore::GetInt("vibrate", -1), 0);
    // Read back as a later run would.
    OptionSettings::Reset();
    // Music and vibrate would be on by default, so finding them off shows that the saved zeros
    // were read.
    OptionSettings::Initialize();
    EXPECT_FALSE(OptionSettings::musicEnabled);
    EXPECT_TRUE(OptionSettings::soundEnabled);
    EXPECT_FALSE(OptionSettings::vibrateEnabled);
}

} // namespace
