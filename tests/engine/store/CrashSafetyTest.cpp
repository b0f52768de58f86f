/*
 * Kills a process again and again while it saves preferences, then opens the file and checks that
 * it holds one complete state. Each state is worked out from a single counter, so the parent can
 * recompute the fields from the number it reads. The child reports a counter only after Save has
 * returned, which gives the parent a lower bound for what must be on disk. All rounds use the same
 * file, and each child carries on from the state left by the last.
 */
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "tests/engine/store/KillWhileSaving.h"
#include "tests/engine/store/TempFolder.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using eng::PreferenceStore;

namespace {

// Length and letter depend only on i, so the reader can rebuild the text without being sent it.
// The length runs from 1000 to 60999: i = 1 gives 8919 letters b, and i = 8 gives 1000 + 63352 %
// 60000 = 4352 letters i.
std::string Payload(int i) {
    const size_t length = 1000 + static_cast<size_t>(i) * 7919u % 60000u;
    return std::string(length, static_cast<char>('a' + i % 26));
}

// Child: continues from the stored state, writing ever newer self-consistent
// states; after each Save returns it reports the state on the pipe.
[[noreturn]] void WriteStatesForever(const std::string& path, int ackFd) {
    eng::Log::SetQuiet(true);
    PreferenceStore::UseFile(path);
    int i = PreferenceStore::GetInt("a", 0);
    for (;;) {
        ++i;
        const std::string payload = Payload(i);
        // "a" is set first and "c" last with the same number, so a file that mixes two states
        // shows up as a difference between them.
        PreferenceStore::SetInt("a", i);
        PreferenceStore::SetString("s", payload);
        PreferenceStore::SetFloat("f", static_cast<float>(i) * 0.5f);
        PreferenceStore::SetInt("len", static_cast<int>(payload.size()));
        PreferenceStore::SetInt("c", i);
        // _exit ends the child without running exit handlers or flushing stdio buffers. The two
        // codes tell a failed save from a failed report.
        if (!PreferenceStore::Save()) _exit(3);
        if (::write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

TEST(StoreCrashSafety, KilledWriterAlwaysLeavesAWholeStateNoOlderThanTheLastSave) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.File("prefs.json");
    // A fixed seed gives the same sequence of delays on each run, though where a kill lands still
    // depends on timing.
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int lastSeen = 0;
    int interruptedWrites = 0;

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const KilledSaver killed =
            KillWhileSaving([&](int fd) { WriteStatesForever(path, fd); }, static_cast<unsigned>(delayUs(random)));
        ASSERT_EQ(killed.failure, "");
        const int acked = killed.lastAcknowledged;
        // Has to be looked at before UseFile, which clears away a leftover temp file and logs that
        // it did.
        if (TempFolder::Exists(path + ".tmp")) ++interruptedWrites;

        eng::LogCapture log;
        PreferenceStore::UseFile(path);
        for (const auto& line : log.Lines())
            EXPECT_NE(line.find("removed unfinished"), std::string::npos)
                << "only a leftover temp is reported: " << line;
        // If 12 was the last number reported, 12 or 13 may be found: the child can die after the
        // new file is in place but before it reports it.
        const int a = PreferenceStore::GetInt("a", -1);
        EXPECT_GE(a, acked) << "a state whose Save returned was lost";
        EXPECT_LE(a, acked + 1);
        EXPECT_GE(a, lastSeen);
        EXPECT_EQ(PreferenceStore::GetInt("c", -1), a);
        EXPECT_EQ(PreferenceStore::GetFloat("f", -1.0f), static_cast<float>(a) * 0.5f);
        EXPECT_EQ(PreferenceStore::GetInt("len", -1), static_cast<int>(Payload(a).size()));
        EXPECT_EQ(PreferenceStore::GetString("s"), Payload(a));
        lastSeen = a;
        // Lets go of the file before the next child starts to write it.
        PreferenceStore::UseMemory();
        if (HasFailure()) break;
    }
    for (const auto& n : dir.Names()) EXPECT_EQ(n.find("corrupt"), std::string::npos) << n;
    RecordProperty("interrupted_writes", interruptedWrites);
    std::printf("kills that landed inside a write: %d of 50; states written: %d\n", interruptedWrites, lastSeen);
}

} // namespace
