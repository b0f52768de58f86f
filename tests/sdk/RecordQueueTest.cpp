/*
 * Checks a record queue that keeps its contents in a file, one line per record: the id, a tab, the
 * JSON text and a newline. The tests push records, mark them done by ordinal, then open a second
 * queue on the same file or read the file directly to see what was kept. They also cover damaged
 * files, the limits on record count and bytes, and the rewriting of the file once much of it is
 * done.
 */
#include "engine/core/Log.h"
#include "sdk/RecordQueue.h"
#include "tests/sdk/SdkTestSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace sdk;

// The bounds, a million records and 2^30 bytes, are far above what these tests queue, so this
// lists the whole queue from oldest to newest.
std::vector<std::string> Ids(const RecordQueue& q) {
    std::vector<std::string> out;
    for (const auto* r : q.Oldest(1000000, 1u << 30)) out.push_back(r->id);
    return out;
}

TEST(RecordQueue, KeepsWhatIsNotDoneAcrossReopening) {
    sdktest::TempFolder folder;
    const std::string file = folder.File("q");
    {
        RecordQueue q(file, {}, "Test");
        for (int i = 1; i <= 5; ++i) q.Push("r" + std::to_string(i), "{\"n\":" + std::to_string(i) + "}");
        const auto first = q.Oldest(2, 1000);
        ASSERT_EQ(first.size(), 2u);
        // Marks the second record and everything before it as done, so r1 and r2 go together.
        q.DoneThrough(first.back()->ordinal);
        EXPECT_EQ(Ids(q), (std::vector<std::string>{"r3", "r4", "r5"}));
    }
    RecordQueue again(file, {}, "Test");
    EXPECT_EQ(Ids(again), (std::vector<std::string>{"r3", "r4", "r5"}));
    EXPECT_EQ(again.Oldest(1, 1000).front()->text, "{\"n\":3}");
    EXPECT_EQ(sdktest::ReadText(file), "r3\t{\"n\":3}\nr4\t{\"n\":4}\nr5\t{\"n\":5}\n")
        << "rewritten without what was done";
    // The third queue opens while this one is still alive, so a pushed record must reach the file
    // at once and not when the queue closes.
    again.Push("r6", "{}");
    RecordQueue third(file, {}, "Test");
    EXPECT_EQ(Ids(third), (std::vector<std::string>{"r3", "r4", "r5", "r6"}));
}

TEST(RecordQueue, ATornLastLineAndJunkAreLeftOut) {
    sdktest::TempFolder folder;
    // Three lines are bad: one has no tab, one has an empty id, and the last is cut off without a
    // newline.
    folder.Write("q", "a\t{}\nno tab here\n\tnoid\nb\t{\"x\":1}\nc\t{\"cut");
    eng::LogCapture log;
    RecordQueue q(folder.File("q"), {}, "Test");
    EXPECT_EQ(Ids(q), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.Contains("3 unreadable line(s) left out"));
    // Appended straight after the torn text, this record would run into it and be lost too. The
    // exact file content below shows that the bad lines are gone first.
    q.Push("d", "{}");
    EXPECT_EQ(sdktest::ReadText(folder.File("q")), "a\t{}\nb\t{\"x\":1}\nd\t{}\n") << "the next line starts on its own";
}

// Queue files a damaged disk or a hostile hand may leave: read within bounds, never blocking the start.
TEST(RecordQueue, DamagedFilesAreReadWithinTheirBounds) {
    std::string huge;
    // Comes to 988,895 bytes, so reading just the tail must still find the three newest records.
    for (int i = 1; i <= 100000; ++i) huge += "r" + std::to_string(i) + "\t{}\n";
    const struct {
        const char* name;
        std::string text; // empty: a FIFO in the file's place
        RecordQueue::Limits limits;
        std::vector<std::string> ids;
        const char* logged;
    } cases[] = {
        {"far longer than the limits allow",
         huge,
         {3, 100},
         {"r99998", "r99999", "r100000"},
         "only its last 66120 bytes are read"},
        {"a FIFO", "", {}, {}, "is not a regular file; a new queue replaces it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdktest::TempFolder folder;
        if (c.text.empty()) {
            // Opening a FIFO to read normally blocks until a writer appears, so a queue that
            // simply opened it would hang the test here.
            ASSERT_EQ(::mkfifo(folder.File("q").c_str(), 0600), 0);
        } else {
            folder.Write("q", c.text);
        }
        eng::LogCapture log;
        RecordQueue q(folder.File("q"), c.limits, "Test");
        EXPECT_EQ(Ids(q), c.ids);
        EXPECT_TRUE(log.Contains(c.logged)) << testing::PrintToString(log.Lines());
        q.Push("new", "{}");
        RecordQueue again(folder.File("q"), c.limits, "Test");
        // Only the newest id is compared, because in the first case the queue is already full and
        // the push drops r99998.
        EXPECT_EQ(Ids(again).back(), "new") << "the queue works on";
    }
}

TEST(RecordQueue, BoundedByCountAndBytesDroppingTheOldestWithACount) {
    sdktest::TempFolder folder;
    eng::LogCapture log;
    // Room for three records: the fourth push drops r1 and the fifth drops r2. Both are counted,
    // but the log has just one line.
    RecordQueue q(folder.File("q"), {3, 1000}, "Test");
    for (int i = 1; i <= 5; ++i) q.Push("r" + std::to_string(i), "{}");
    EXPECT_EQ(Ids(q), (std::vector<std::string>{"r3", "r4", "r5"}));
    EXPECT_EQ(q.Dropped(), 2u);
    EXPECT_TRUE(
        log.Contains("Test queue: full (3 records or 1000 bytes); dropped the oldest record (1 dropped so far)"));
    EXPECT_EQ(log.Count("dropped the oldest"), 1) << "counted, not one line per record";

    RecordQueue bytes(folder.File("b"), {100, 10}, "Test");
    bytes.Push("a", "1234");
    bytes.Push("b", "1234");
    bytes.Push("c", "1234"); // 12 bytes > 10: a goes
    EXPECT_EQ(Ids(bytes), (std::vector<std::string>{"b", "c"}));
    // Only the texts count towards the bytes, not the ids: two records of 4 bytes make 8.
    EXPECT_EQ(bytes.Bytes(), 8u);
    // At 11 bytes this can never fit a limit of 10. It is refused up front, so b and c are not
    // dropped in a vain attempt to make room.
    bytes.Push("huge", std::string(11, 'x'));
    EXPECT_EQ(Ids(bytes), (std::vector<std::string>{"b", "c"})) << "a record larger than the queue is refused";
    EXPECT_TRUE(log.Contains("a record of 11 bytes cannot be queued"));

    // Dropped records stay dropped after reopening.
    RecordQueue reopened(folder.File("q"), {3, 1000}, "Test");
    EXPECT_EQ(Ids(reopened), (std::vector<std::string>{"r3", "r4", "r5"}));
}

TEST(RecordQueue, OldestTakesWholeRecordsWithinTheBounds) {
    sdktest::TempFolder folder;
    RecordQueue q(folder.File("q"), {}, "Test");
    q.Push("a", std::string(6, 'a'));
    q.Push("b", std::string(6, 'b'));
    q.Push("c", std::string(6, 'c'));
    // The byte bound is inclusive: 6 + 6 is exactly 12 and fits, while a third record would make
    // 18.
    EXPECT_EQ(q.Oldest(10, 12).size(), 2u);
    // The first record is returned even when it is over the bound; otherwise a large one would
    // block the queue for good.
    EXPECT_EQ(q.Oldest(10, 3).size(), 1u) << "always at least one";
    EXPECT_EQ(q.Oldest(1, 100).size(), 1u);
    // Done with an ordinal already dropped or done: nothing else goes.
    q.DoneThrough(0);
    EXPECT_EQ(q.Count(), 3u);
}

TEST(RecordQueue, ALineThatIsNotAJsonObjectIsLeftOutRatherThanSent) {
    sdktest::TempFolder folder;
    // "[1]" is valid JSON but not an object, so it is left out together with the plain text.
    folder.Write("q", "a\t{}\nb\tnot json\nc\t[1]\nd\t{\"x\":1}\n");
    eng::LogCapture log;
    RecordQueue q(folder.File("q"), {}, "Test");
    EXPECT_EQ(Ids(q), (std::vector<std::string>{"a", "d"}));
    EXPECT_TRUE(log.Contains("2 unreadable line(s) left out"));
    // Nothing was pushed or marked done, so opening the queue alone has cleaned the file.
    EXPECT_EQ(sdktest::ReadText(folder.File("q")), "a\t{}\nd\t{\"x\":1}\n");
}

TEST(RecordQueue, TheFileIsRewrittenOnceMostOfItIsDone) {
    sdktest::TempFolder folder;
    const std::string file = folder.File("q");
    RecordQueue q(file, {}, "Test");
    // Each text is exactly 100 bytes, which keeps the sizes below proportional to the number of
    // records.
    const std::string text = "{\"pad\":\"" + std::string(90, 'p') + "\"}";
    for (int i = 1; i <= 2000; ++i) q.Push("r" + std::to_string(i), text);
    const size_t full = sdktest::ReadText(file).size();
    // Marks 1500 of 2000 records done. The quarter that stays is comfortably under the third
    // allowed below, and the file must shrink while the queue is still open.
    q.DoneThrough(q.Oldest(1500, 1u << 30).back()->ordinal);
    const std::string left = sdktest::ReadText(file);
    EXPECT_LT(left.size(), full / 3) << "what was done is gone from the file";
    EXPECT_EQ(left.substr(0, left.find('\t')), "r1501");
    // A push after the rewrite has to land in the new file: 500 records left plus this one make
    // 501.
    q.Push("r2001", text);
    RecordQueue again(file, {}, "Test");
    EXPECT_EQ(again.Count(), 501u);
    EXPECT_EQ(Ids(again).front(), "r1501");
    EXPECT_EQ(Ids(again).back(), "r2001");
}

} // namespace
