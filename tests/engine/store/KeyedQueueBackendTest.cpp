/*
 * Runs KeyedQueueBackend over an in-memory map. The test and the backend share one
 * FakeStorageState, so a test can damage, limit or inspect the stored items directly, and opening
 * a second backend over the same state plays a page reload. Entries live under "q." plus a number,
 * with the id, a tab and the text as the value. A backend is loaded before it appends or forgets.
 * Forget takes a count from the front of the queue, the id of the last entry in that count, and
 * whether the entries were delivered.
 */
#include "engine/core/Log.h"
#include "engine/store/KeyedQueueBackend.h"
#include "tests/engine/store/FakeKeyValueStorage.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using eng::KeyedQueueBackend;
using eng::QueueBackend;
using storetest::FakeKeyValueStorage;
using storetest::FakeStorageState;

// A page load: a new backend over what the storage holds.
std::unique_ptr<KeyedQueueBackend> Open(const std::shared_ptr<FakeStorageState>& state) {
    return std::make_unique<KeyedQueueBackend>(std::make_unique<FakeKeyValueStorage>(state), "q", "Test queue");
}

std::vector<std::string> Ids(const QueueBackend::Loaded& loaded) {
    std::vector<std::string> out;
    for (const auto& e : loaded.entries) out.push_back(e.id);
    return out;
}

// Skips the copies of damaged entries, so what is left are queue entries and foreign keys. They
// come in the map's string order, where q.10 sorts before q.2.
std::vector<std::string> EntryKeys(const FakeStorageState& state) {
    std::vector<std::string> out;
    for (const auto& [k, v] : state.items)
        if (k.rfind("q.corrupt-", 0) != 0) out.push_back(k);
    return out;
}

TEST(KeyedQueueBackend, OneKeyPerEntryInOrderAndOnlyWhatIsForgottenGoes) {
    auto state = std::make_shared<FakeStorageState>();
    {
        auto q = Open(state);
        EXPECT_TRUE(q->Load({}).entries.empty());
        // Twelve entries take the numbers into two digits, where string order and number order
        // differ; the reload below fails if keys are sorted as text.
        for (int i = 1; i <= 12; ++i) EXPECT_TRUE(q->Append({"r" + std::to_string(i), "{}"}));
        EXPECT_EQ(state->items.at("q.1"), "r1\t{}");
        q->Forget(2, "r2", true);
    }
    EXPECT_EQ(state->items.count("q.1") + state->items.count("q.2"), 0u);
    auto q = Open(state);
    const auto loaded = q->Load({});
    ASSERT_EQ(loaded.entries.size(), 10u);
    EXPECT_EQ(loaded.entries.front().id, "r3");
    EXPECT_EQ(loaded.entries.back().id, "r12") << "q.10 comes after q.9, not after q.1";
    EXPECT_EQ(loaded.unreadable, 0u);
    q->Append({"r13", "{}"});
    EXPECT_EQ(state->items.at("q.13"), "r13\t{}") << "numbers go on after the highest kept";
    // Ten entries were loaded and one appended, so a count of 11 reaches r13 and empties the
    // queue.
    q->Forget(11, "r13", true);
    EXPECT_TRUE(EntryKeys(*state).empty());
}

TEST(KeyedQueueBackend, DamagedEntriesAreSetAsideTogetherAndNotReadAgain) {
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        bool unreadableRead = false;
    };
    // Each case puts one damaged item beside the good r1 and r3. The last one has a well-formed
    // value, and only reading it fails.
    const std::vector<Case> cases = {
        {"no tab", "q.2", "just text"},
        {"no id", "q.2", "\t{}"},
        {"a line break", "q.2", "r2\t{\"a\":\n1}"},
        {"a key that is not a number", "q.x", "r2\t{}"},
        {"a number with a leading zero", "q.02", "r2\t{}"},
        {"turned down by the queue", "q.2", "r2\tnot json"},
        {"a read that fails", "q.2", "r2\t{}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_shared<FakeStorageState>();
        state->items = {{"q.1", "r1\t{}"}, {c.key, c.value}, {"q.3", "r3\t{}"}, {"other", "x"}};
        if (c.unreadableRead) state->unreadable.insert(c.key);
        auto q = Open(state);
        // The callback is the queue's own say on an entry. It turns down "not json", which has a
        // proper id and tab; the empty check comes first because front() needs a character.
        const auto loaded =
            q->Load([](const QueueBackend::Entry& e) { return !e.text.empty() && e.text.front() == '{'; });
        EXPECT_EQ(Ids(loaded), (std::vector<std::string>{"r1", "r3"})) << "the rest is delivered all the same";
        EXPECT_EQ(loaded.unreadable, 1u);
        ASSERT_EQ(loaded.keptAside.rfind("q.corrupt-", 0), 0u) << loaded.keptAside;
        const auto kept = nlohmann::json::parse(state->items.at(loaded.keptAside));
        EXPECT_TRUE(kept.contains(c.key)) << kept.dump();
        // A failed read leaves no value to compare, so for that case only the key has to be in the
        // copy.
        if (!c.unreadableRead) {
            EXPECT_EQ(kept[c.key], c.value);
        }
        EXPECT_EQ(state->items.count(c.key), 0u) << "moved, not copied";
        EXPECT_EQ(state->items.at("other"), "x") << "keys outside the queue are not touched";
        // With reads working again, an r2 left under its old key would now load and show up below.
        state->unreadable.clear();
        const auto again = Open(state)->Load({});
        EXPECT_EQ(Ids(again), (std::vector<std::string>{"r1", "r3"}));
        EXPECT_EQ(again.unreadable, 0u) << "what was set aside is not read again";
    }
}

TEST(KeyedQueueBackend, DamagedEntriesStayWhereTheyAreWhenNothingCanBeWritten) {
    for (const bool heldBack : {false, true}) {
        SCOPED_TRACE(heldBack ? "held back" : "storage full");
        auto state = std::make_shared<FakeStorageState>();
        state->items = {{"q.1", "broken"}, {"q.2", "r2\t{}"}};
        // Exactly full: 3 + 6 characters for q.1 and 3 + 5 for q.2 make 17, so a copy under a new
        // key does not fit.
        state->capacity = heldBack ? SIZE_MAX : state->Used();
        state->heldBack = heldBack;
        const auto loaded = Open(state)->Load({});
        EXPECT_EQ(Ids(loaded), (std::vector<std::string>{"r2"}));
        EXPECT_EQ(loaded.unreadable, 1u);
        EXPECT_TRUE(loaded.keptAside.empty());
        EXPECT_EQ(state->items.at("q.1"), "broken");
    }
}

TEST(KeyedQueueBackend, ARefusedWriteWaitsInMemoryAndIsStoredFirstWhenThereIsRoom) {
    auto state = std::make_shared<FakeStorageState>();
    eng::LogCapture log;
    auto q = Open(state);
    q->Load({});
    EXPECT_TRUE(q->Append({"r1", "{}"}));
    // r1 takes 3 + 5 = 8 characters, which becomes the limit; r2 would need 16.
    state->capacity = state->Used();
    EXPECT_FALSE(q->Append({"r2", "{}"}));
    EXPECT_FALSE(q->Append({"r3", "{}"}));
    EXPECT_EQ(q->Unstored(), 2u);
    EXPECT_EQ(log.Count("refused a record (full or disabled)"), 1) << "one line, not one per record";
    state->capacity = SIZE_MAX;
    EXPECT_TRUE(q->Append({"r4", "{}"}));
    EXPECT_EQ(q->Unstored(), 0u);
    EXPECT_TRUE(log.Contains("takes records again"));
    EXPECT_EQ(Ids(Open(state)->Load({})), (std::vector<std::string>{"r1", "r2", "r3", "r4"})) << "in queue order";

    // Forgetting entries that never reached the storage is fine too.
    state->capacity = state->Used();
    q->Append({"r5", "{}"});
    q->Forget(5, "r5", true);
    EXPECT_EQ(q->Unstored(), 0u);
    EXPECT_TRUE(EntryKeys(*state).empty());
}

TEST(KeyedQueueBackend, ATabWhoseWritesAreHeldBackRemovesOnlyWhatWasDelivered) {
    auto state = std::make_shared<FakeStorageState>();
    state->items = {{"q.1", "r1\t{}"}, {"q.2", "r2\t{}"}, {"q.3", "r3\t{}"}};
    eng::LogCapture log;
    auto q = Open(state);
    q->Load({});
    state->heldBack = true;
    EXPECT_FALSE(q->Append({"mine", "{}"}));
    EXPECT_TRUE(log.Contains("(the game is open in another tab)"));
    // The fake still carries out removals while writes are held back, so q.1 stays only if the
    // backend itself leaves it alone.
    q->Forget(1, "r1", false);
    EXPECT_EQ(state->items.count("q.1"), 1u) << "dropping is the writing tab's business";
    // r1 has left the backend's queue though q.1 is still stored, so a count of 1 now means r2.
    q->Forget(1, "r2", true);
    EXPECT_EQ(state->items.count("q.2"), 0u) << "a record the collector has goes";
    EXPECT_EQ(EntryKeys(*state), (std::vector<std::string>{"q.1", "q.3"})) << "the held-back record is not written";
}

TEST(KeyedQueueBackend, AKeyTakenMeanwhileIsNotWrittenOver) {
    auto state = std::make_shared<FakeStorageState>();
    auto q = Open(state);
    q->Load({});
    q->Append({"r1", "{}"});
    // Put into the map behind the backend's back. Its last number was 1, so it would try q.2 next
    // and has to move on to q.3.
    state->items["q.2"] = "theirs\t{}";
    q->Append({"r2", "{}"});
    EXPECT_EQ(state->items.at("q.2"), "theirs\t{}");
    EXPECT_EQ(state->items.at("q.3"), "r2\t{}");
}

} // namespace
