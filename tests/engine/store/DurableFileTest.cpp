/*
 * Exercises the atomic file write, first when it succeeds and then when it fails at a chosen step.
 * The success test looks at contents, folder and file modes and the absence of a temp file. Each
 * failure case prepares a folder in which one step cannot work; the shared test then checks the
 * reported step, error and message, and that the old data is intact. The set-up has to finish
 * before the folder listing is taken, because that listing decides what counts as left behind.
 */
#include "engine/store/DurableFile.h"
#include "tests/engine/store/TempFolder.h"
#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using eng::DurableFile;

namespace {

// Keeps only the permission bits and drops the file type. A path that cannot be read gives 0,
// which matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(DurableFile, ReplacesTheFileWholeInNewPrivateFoldersAndLeavesNoTempFile) {
    TempFolder dir;
    // Neither "a" nor "a/b" exists yet, so the write has to create both levels.
    const std::string path = dir.File("a") + "/b/data.bin";
    // The length is given because the text contains a zero byte; built from the literal alone, the
    // string would end after "one".
    const std::string bytes("one\0two", 7);
    const DurableFile::Result first = DurableFile::WriteAtomically(path, bytes);
    ASSERT_TRUE(first.ok()) << first.Message();
    EXPECT_EQ(TempFolder::Read(path), bytes);
    EXPECT_EQ(ModeOf(dir.File("a")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("a") + "/b"), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);

    // Two bytes replace seven, so a write over the old file without shortening it would leave a
    // tail. This call also covers the overload that takes a vector.
    const DurableFile::Result second = DurableFile::WriteAtomically(path, std::vector<uint8_t>{'x', 'y'});
    ASSERT_TRUE(second.ok()) << second.Message();
    EXPECT_EQ(TempFolder::Read(path), "xy");
    EXPECT_FALSE(TempFolder::Exists(DurableFile::TempPath(path)));
    EXPECT_TRUE(second.Message().empty());
}

// One way for a write to fail, with what the result must say about it. An empty path from setUp
// means that the machine lacks what the case needs.
struct FailureCase {
    const char* name;
    // Prepares dir for a write of "data" and returns the path to write.
    std::function<std::string(const TempFolder&)> setUp;
    DurableFile::Step step;
    const char* named;  // the file or folder the message must name (relative to dir)
    const char* words;  // what the message must say the step was
    bool blockedByMode; // relies on file modes, which do not stop root
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DurableFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DurableFileFailure, ReportsTheStepAndThePathAndLeavesTheOldFileAsItWas) {
    const FailureCase& c = GetParam();
    // Checked before anything is created, since root could write into the read-only folder and the
    // expected failure would not happen.
    if (c.blockedByMode && ::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
    TempFolder dir;
    const std::string path = c.setUp(dir);
    ASSERT_FALSE(path.empty()) << "this machine cannot set the case up";
    // Listed after setUp, so the obstacles it placed are not taken for leftovers of the write.
    const std::vector<std::string> before = dir.Names();

    const DurableFile::Result r = DurableFile::WriteAtomically(path, std::string("new bytes"));
    ::chmod(dir.path.c_str(), 0700); // the folder must be removable again

    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.step, c.step) << r.Message();
    if (c.step == DurableFile::Step::Write) {
        // Only the full-disk case fails at this step, so the exact error is known; for the other
        // steps any non-zero error will do.
        EXPECT_EQ(r.error, ENOSPC);
    }
    EXPECT_NE(r.error, 0);
    EXPECT_NE(r.Message().find(c.words), std::string::npos) << r.Message();
    EXPECT_NE(r.Message().find(dir.File(c.named)), std::string::npos) << r.Message();
    EXPECT_NE(r.Message().find(r.Reason()), std::string::npos) << r.Message();
    // The old file (or what the folder in its place holds) as it was.
    const std::string old = TempFolder::Exists(dir.File("old")) ? dir.File("old") : dir.File("data/inside");
    EXPECT_EQ(TempFolder::Read(old), "old bytes");
    // Only new names count as a fault. An entry that was there before, such as the temp link in
    // the full-disk case, may be gone afterwards.
    for (const std::string& name : dir.Names())
        EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DurableFileFailure,
    ::testing::Values(FailureCase{"AFileWhereTheFolderShouldBe",
                                  [](const TempFolder& d) {
                                      // "old" is a regular file, so no folder can be made beneath
                                      // it and the step fails at "old/sub", before a temp file is
                                      // opened.
                                      TempFolder::Write(d.File("old"), "old bytes");
                                      return d.File("old") + "/sub/data";
                                  },
                                  DurableFile::Step::MakeFolder, "old/sub", "cannot create folder", false},
                      FailureCase{"ThePathIsAFolder",
                                  [](const TempFolder& d) {
                                      ::mkdir(d.File("data").c_str(), 0700);
                                      // The temp file can be written next to the folder, but a
                                      // file cannot be renamed over a directory. The failure
                                      // therefore comes last, when there is already a temp file to
                                      // clean up.
                                      TempFolder::Write(d.File("data/inside"), "old bytes");
                                      return d.File("data");
                                  },
                                  DurableFile::Step::Rename, "data.tmp", "cannot rename", false},
                      FailureCase{"TheTempNameIsAFolder",
                                  [](const TempFolder& d) {
                                      TempFolder::Write(d.File("old"), "old bytes");
                                      ::mkdir(d.File("old.tmp").c_str(), 0700);
                                      // A folder cannot be opened for writing as the temp file.
                                      // With something inside, it cannot be removed by a plain
                                      // rmdir either.
                                      TempFolder::Write(d.File("old.tmp/inside"), "x");
                                      return d.File("old");
                                  },
                                  DurableFile::Step::CreateTemp, "old.tmp", "cannot create", false},
                      FailureCase{"TheDiskIsFull",
                                  [](const TempFolder& d) -> std::string {
                                      // /dev/full does not exist on every system; the empty path
                                      // makes the test stop at its check of the path.
                                      if (!TempFolder::Exists("/dev/full")) return "";
                                      TempFolder::Write(d.File("old"), "old bytes");
                                      // The temp file lands on a device that refuses every byte.
                                      if (::symlink("/dev/full", d.File("old.tmp").c_str()) != 0) return "";
                                      // Opening the temp name follows the link, so creating it
                                      // succeeds and the first write fails with ENOSPC.
                                      return d.File("old");
                                  },
                                  DurableFile::Step::Write, "old.tmp", "cannot write", false},
                      FailureCase{"AReadOnlyFolder",
                                  [](const TempFolder& d) {
                                      // Must come before the chmod, after which no new entry can
                                      // be made in the folder.
                                      TempFolder::Write(d.File("old"), "old bytes");
                                      ::chmod(d.path.c_str(), 0500);
                                      return d.File("old");
                                  },
                                  DurableFile::Step::CreateTemp, "old.tmp", "cannot create", true}),
    [](const auto& info) { return std::string(info.param.name); });
