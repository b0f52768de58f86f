/*
 * Checks PreferenceStore's typed values, its saving and loading through a real file, and what it
 * does with damaged or refused files. The store is static state shared by the whole process, so
 * tests switch it back to memory when they are done. Set and delete calls change memory only; Save
 * writes them out, and UseFile replaces what is in memory with what the file holds. Two
 * parameterised suites separate texts that are unusable as a whole, whose file is moved aside,
 * from texts with single bad pieces, where the rest still loads. The last fixture covers the
 * default folder and changes environment variables to do so.
 */
#include "engine/core/Log.h"
#include "engine/store/FilePreferenceBackend.h"
#include "engine/store/PreferenceStore.h"
#include "tests/engine/store/TempFolder.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using eng::LogCapture;
using eng::PreferenceStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    // The folder check comes first, since without a folder the paths built from it would point
    // elsewhere. UseMemory drops whatever an earlier test left in the static store.
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        PreferenceStore::UseMemory();
    }
    // Runs before `dir` is destroyed, so the store has let go of the file by the time the folder
    // object goes.
    void TearDown() override { PreferenceStore::UseMemory(); }
    std::string PrefsPath() const { return dir.File("prefs.json"); }
    // Saves, then opens the file again as a fresh process would.
    void SaveAndReopen() {
        // On failure this returns from the helper only; the calling test goes on with the store as
        // it is.
        ASSERT_TRUE(PreferenceStore::Save());
        // Empties the store first, so that values seen after the reopen can only have come from
        // the file.
        PreferenceStore::UseMemory();
        PreferenceStore::UseFile(PrefsPath());
    }
    // Returns bare names within the folder; callers pass them to dir.File to get a path.
    std::vector<std::string> CorruptCopies() const {
        std::vector<std::string> out;
        for (const auto& n : dir.Names())
            if (n.rfind("prefs.json.corrupt-", 0) == 0) out.push_back(n);
        return out;
    }
    TempFolder dir;
};

// One value of one type: `kind` says which of `i`, `f` and `s` counts, and the helpers below fill
// the other two with zero or empty.
struct Entry {
    enum Kind { Int, Float, Text } kind;
    const char* key;
    int i;
    float f;
    std::string s;
};
Entry I(const char* key, int v) { return {Entry::Int, key, v, 0.0f, {}}; }
Entry F(const char* key, float v) { return {Entry::Float, key, 0, v, {}}; }
Entry T(const char* key, std::string v) { return {Entry::Text, key, 0, 0.0f, std::move(v)}; }

// Values at the edges of each type, and texts that need escaping in JSON or hold UTF-8. Keys must
// differ, because a later entry would overwrite an earlier one. The text "nan" has to stay a text
// and not turn into a float.
const Entry kEntries[] = {
    I("zero", 0),
    I("min", std::numeric_limits<int>::min()),
    I("max", std::numeric_limits<int>::max()),
    I("negative", -42),
    F("tenth", 0.1f),
    F("whole", 2.0f),
    F("tiny", std::numeric_limits<float>::denorm_min()),
    F("huge", std::numeric_limits<float>::max()),
    F("negzero", -0.0f),
    T("empty", ""),
    T("json", "{\"level\":3,\"name\":\"Me\"}"),
    T("lines", "a\nb\tc\\d\"e"),
    T("utf8", "caf\xc3\xa9 \xe2\x9c\x8f"),
    T("text with spaces in key", "nan"),
};

void PutAll() {
    for (const Entry& e : kEntries) {
        if (e.kind == Entry::Int) PreferenceStore::SetInt(e.key, e.i);
        else if (e.kind == Entry::Float) PreferenceStore::SetFloat(e.key, e.f);
        else PreferenceStore::SetString(e.key, e.s);
    }
}

// Each value reads back bit for bit as its own type and as the default through the others.
void ExpectAll() {
    // The defaults 7, 7.5 and "def" occur nowhere in the table, so getting one back proves that
    // the stored value was not used.
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.key);
        ASSERT_TRUE(PreferenceStore::HasKey(e.key));
        if (e.kind == Entry::Int) {
            EXPECT_EQ(PreferenceStore::GetInt(e.key, 7), e.i);
            EXPECT_EQ(PreferenceStore::GetFloat(e.key, 7.5f), 7.5f);
            EXPECT_EQ(PreferenceStore::GetString(e.key, "def"), "def");
        } else if (e.kind == Entry::Float) {
            const float got = PreferenceStore::GetFloat(e.key, 7.5f);
            EXPECT_EQ(got, e.f);
            // -0.0f == 0.0f is true, so the comparison above would not notice a lost sign.
            EXPECT_EQ(std::signbit(got), std::signbit(e.f));
            EXPECT_EQ(PreferenceStore::GetInt(e.key, 7), 7);
            EXPECT_EQ(PreferenceStore::GetString(e.key, "def"), "def");
        } else {
            EXPECT_EQ(PreferenceStore::GetString(e.key, "def"), e.s);
            EXPECT_EQ(PreferenceStore::GetInt(e.key, 7), 7);
            EXPECT_EQ(PreferenceStore::GetFloat(e.key, 7.5f), 7.5f);
        }
    }
}

TEST_F(StoreTest, ValuesKeepTheirTypeInMemoryAndThroughTheFile) {
    PutAll();
    ExpectAll();
    // Switching to a file that does not exist yet leaves the store empty, hence the second PutAll.
    PreferenceStore::UseFile(PrefsPath());
    PutAll();
    SaveAndReopen();
    ExpectAll();
    struct stat st {};
    ASSERT_EQ(::stat(PrefsPath().c_str(), &st), 0);
    // The mask drops the file type bits from st_mode; 0600 leaves reading and writing to the owner
    // and nothing to others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "preferences are private to the user";
}

TEST_F(StoreTest, MissingKeysGiveTheDefaultAndRewritingChangesTheType) {
    EXPECT_FALSE(PreferenceStore::HasKey("k"));
    EXPECT_EQ(PreferenceStore::GetInt("k"), 0);
    EXPECT_EQ(PreferenceStore::GetInt("k", -3), -3);
    EXPECT_EQ(PreferenceStore::GetFloat("k"), 0.0f);
    EXPECT_EQ(PreferenceStore::GetString("k"), "");
    PreferenceStore::SetFloat("z", 0.0f);
    // The two zeros compare equal, so a store that skips a write when old == new would keep the
    // positive one. The default of 1.0f is positive too, so a missing key fails the check as well.
    PreferenceStore::SetFloat("z", -0.0f);
    EXPECT_TRUE(std::signbit(PreferenceStore::GetFloat("z", 1.0f)));
    PreferenceStore::SetInt("k", 5);
    // A key has one value of one type: the text replaces the 5, and GetInt then gives its default.
    PreferenceStore::SetString("k", "five");
    EXPECT_EQ(PreferenceStore::GetInt("k", -1), -1);
    EXPECT_EQ(PreferenceStore::GetString("k"), "five");
}

TEST_F(StoreTest, DeleteKeyAndDeleteAllReachTheFile) {
    PreferenceStore::UseFile(PrefsPath());
    PreferenceStore::SetInt("a", 1);
    PreferenceStore::SetInt("b", 2);
    PreferenceStore::SetString("c", "3");
    PreferenceStore::DeleteKey("b");
    // Deleting a key that was never set must do nothing; the reopen below still finds "a" and "c".
    PreferenceStore::DeleteKey("absent");
    EXPECT_FALSE(PreferenceStore::HasKey("b"));
    SaveAndReopen();
    EXPECT_TRUE(PreferenceStore::HasKey("a"));
    EXPECT_FALSE(PreferenceStore::HasKey("b"));
    EXPECT_EQ(PreferenceStore::GetString("c"), "3");
    // Takes effect in memory at once, but the file keeps "a" and "c" until the save that follows.
    PreferenceStore::DeleteAll();
    EXPECT_FALSE(PreferenceStore::HasKey("a"));
    SaveAndReopen();
    EXPECT_FALSE(PreferenceStore::HasKey("a"));
    EXPECT_FALSE(PreferenceStore::HasKey("c"));
}

TEST_F(StoreTest, OnlySavedValuesSurviveAReopen) {
    PreferenceStore::UseFile(PrefsPath());
    EXPECT_FALSE(TempFolder::Exists(PrefsPath())) << "nothing is written before Save";
    PreferenceStore::SetInt("saved", 1);
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStore::SetInt("unsaved", 2);
    PreferenceStore::SetInt("saved", 9);
    // Opened without a Save, so both later changes are lost: "saved" goes back from 9 to 1 and
    // "unsaved" disappears.
    PreferenceStore::UseFile(PrefsPath());
    EXPECT_EQ(PreferenceStore::GetInt("saved"), 1);
    EXPECT_FALSE(PreferenceStore::HasKey("unsaved"));
}

TEST_F(StoreTest, SaveCreatesMissingFolders) {
    // Neither "org" nor "app" exists, so Save has to create two levels.
    const std::string path = dir.File("org") + "/app/prefs.json";
    PreferenceStore::UseFile(path);
    PreferenceStore::SetInt("a", 1);
    ASSERT_TRUE(PreferenceStore::Save());
    PreferenceStore::UseFile(path);
    EXPECT_EQ(PreferenceStore::GetInt("a"), 1);
}

TEST_F(StoreTest, FailedSaveIsLoggedKeepsValuesAndIsRetried) {
    // A regular file where the folder should be: the write cannot happen.
    TempFolder::Write(dir.File("blocker"), "x");
    const std::string path = dir.File("blocker") + "/prefs.json";
    PreferenceStore::UseFile(path);
    PreferenceStore::SetInt("a", 4);
    LogCapture log;
    EXPECT_FALSE(PreferenceStore::Save());
    // The log must name the path that could not be written, here recognised by its folder part.
    EXPECT_TRUE(log.Contains("blocker"));
    EXPECT_EQ(PreferenceStore::GetInt("a"), 4);
    // Clears the first failure's lines, so that the check below sees only the second attempt. A
    // failed save has to leave the values marked as unsaved; otherwise the second Save would have
    // nothing to do and could report success.
    log.Clear();
    EXPECT_FALSE(PreferenceStore::Save()) << "still unsaved, so the next Save tries again";
    EXPECT_TRUE(log.Contains("failed"));
}

// A text that is of no use as a whole, so nothing is salvaged from it.
struct CorruptCase {
    const char* name;
    const char* text;
};

class CorruptFileTest : public StoreTest, public ::testing::WithParamInterface<CorruptCase> {};

// Opening moves the file to a new name with its bytes unchanged, which leaves the path free for
// the next save. Exactly one log line tells of it and names both the old path and the copy, so
// that a user can find the data. The second half checks that saving and reopening work afterwards
// and leave the copy alone.
TEST_P(CorruptFileTest, IsKeptAsideAndTheStoreStartsEmpty) {
    const std::string original = GetParam().text;
    TempFolder::Write(PrefsPath(), original);
    LogCapture log;
    PreferenceStore::UseFile(PrefsPath());
    EXPECT_FALSE(PreferenceStore::HasKey("a"));
    const auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(TempFolder::Read(dir.File(copies[0])), original);
    EXPECT_FALSE(TempFolder::Exists(PrefsPath()));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(PrefsPath()), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(copies[0]), std::string::npos) << log.Lines()[0];

    PreferenceStore::SetInt("a", 1);
    SaveAndReopen();
    EXPECT_EQ(PreferenceStore::GetInt("a"), 1);
    EXPECT_EQ(TempFolder::Read(dir.File(copies[0])), original) << "the kept copy is never overwritten";
}

// An existing but empty file counts as corrupt. The truncated text holds a complete "a":1, yet the
// test expects "a" to be absent: salvage needs a text that parses to its end. An array parses but
// has no sections.
INSTANTIATE_TEST_SUITE_P(Texts, CorruptFileTest,
                         ::testing::Values(CorruptCase{"garbage", "not json at all"}, CorruptCase{"empty", ""},
                                           CorruptCase{"truncated", "{\"int\":{\"a\":1},\"string\":{\"s\":\"ab"},
                                           CorruptCase{"array", "[1,2,3]"}, CorruptCase{"binary", "\x01\x02\xff\xfe"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, SecondCorruptFileGetsItsOwnName) {
    TempFolder::Write(PrefsPath(), "first");
    // Moves "first" aside and frees the path, so the next write makes a new file there. If the
    // copy's name were the same both times, "second" would replace "first".
    PreferenceStore::UseFile(PrefsPath());
    TempFolder::Write(PrefsPath(), "second");
    PreferenceStore::UseFile(PrefsPath());
    const auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> texts{TempFolder::Read(dir.File(copies[0])), TempFolder::Read(dir.File(copies[1]))};
    // The order in which the folder lists the copies says nothing about which came first, so the
    // texts are sorted before comparing.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

// An input text with its complete expected outcome. `kept` must list every piece set aside,
// because the test compares the whole set and expects as many log lines as there are pieces.
struct SalvageCase {
    const char* name;
    std::string text;
    // Entries that must load (as texts, ints or floats by their section).
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, int>> ints;
    std::vector<std::pair<std::string, float>> floats;
    // What is kept aside: the name of the section or entry, and its original bytes.
    std::vector<std::pair<std::string, std::string>> kept;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside SalvageCase. Without
// it, a failure would print the object as raw bytes.
void PrintTo(const SalvageCase& c, std::ostream* out) { *out << c.name; }

class SalvageTest : public StoreTest, public ::testing::WithParamInterface<SalvageCase> {
protected:
    // The kept-aside copies, by the name they were kept for.
    static std::map<std::string, std::string> Kept() {
        // A kept piece is an ordinary text preference whose key is the piece's name,
        // ".unreadable-" and a suffix. Cutting at the marker gives back the name, such as
        // "int.big", whatever the suffix is.
        std::map<std::string, std::string> out;
        for (const std::string& key : PreferenceStore::Keys())
            if (const size_t at = key.find(".unreadable-"); at != std::string::npos)
                out[key.substr(0, at)] = PreferenceStore::GetString(key);
        return out;
    }
    // The defaults match no expected value, so a missing entry fails. The last line compares the
    // whole map, so a piece kept without need fails as well as one that was lost.
    static void ExpectLoaded(const SalvageCase& c) {
        for (const auto& [key, v] : c.texts) EXPECT_EQ(PreferenceStore::GetString(key, "(missing)"), v) << key;
        for (const auto& [key, v] : c.ints) EXPECT_EQ(PreferenceStore::GetInt(key, -999), v) << key;
        for (const auto& [key, v] : c.floats) EXPECT_EQ(PreferenceStore::GetFloat(key, -999.0f), v) << key;
        EXPECT_EQ(Kept(), (std::map<std::string, std::string>(c.kept.begin(), c.kept.end())));
    }
};

// One bad section or entry costs only itself: the rest loads, each bad piece
// is named in one log line and kept aside as its stored bytes, and the file
// itself is not set aside.
TEST_P(SalvageTest, EveryReadableEntryLoadsAndTheRestIsKeptAside) {
    const SalvageCase& c = GetParam();
    TempFolder::Write(PrefsPath(), c.text);
    LogCapture log;
    PreferenceStore::UseFile(PrefsPath());
    ExpectLoaded(c);
    EXPECT_TRUE(CorruptCopies().empty());
    // Good entries must cause no log lines, so the count equals the number of bad pieces.
    ASSERT_EQ(log.Lines().size(), c.kept.size());
    for (const auto& [name, raw] : c.kept) EXPECT_EQ(log.Count("\"" + name + "\" in " + PrefsPath()), 1) << name;

    // The kept copies reach the file with the next save and stay put.
    ASSERT_TRUE(PreferenceStore::Save());
    log.Clear();
    // The second load reads the kept pieces as normal texts. The bad originals must be gone from
    // the saved file; otherwise they would be logged and kept a second time.
    PreferenceStore::UseFile(PrefsPath());
    ExpectLoaded(c);
    EXPECT_TRUE(log.Lines().empty());
}

// 1 << 20 is 1,048,576 characters: a long good value that must come through whole although another
// section has a bad entry.
const std::string kHuge(1 << 20, 'h');

// A bad section is kept under its own name, a bad entry as section.entry. Kept text is the stored
// bytes: spaces and line breaks inside a piece stay, those around it go, so "  42 " becomes "42".
// Escapes in a key are decoded for the name. Among the ints, 2.0 loads as 2 because it is whole,
// while 1.5 has a fraction and 4294967296 is 2^32, beyond a 32-bit int. Among the floats, 1e39 is
// above the largest float, about 3.4e38, and "nan" is a text where a number belongs.
INSTANTIATE_TEST_SUITE_P(
    Stores, SalvageTest,
    ::testing::Values(
        SalvageCase{
            "int_section_array",
            R"({"int":[1, 2],"float":{"TaichiTroasCache":0.5},"string":{"user_data":"{\"level\":5}","id":"abc"}})",
            {{"user_data", R"({"level":5})"}, {"id", "abc"}},
            {},
            {{"TaichiTroasCache", 0.5f}},
            {{"int", "[1, 2]"}}},
        SalvageCase{"float_section_text",
                    R"({"int":{"music":0},"float":"x","string":{"id":"abc"}})",
                    {{"id", "abc"}},
                    {{"music", 0}},
                    {},
                    {{"float", R"("x")"}}},
        SalvageCase{"string_section_number",
                    R"({"int":{"music":0},"string":  42 })",
                    {},
                    {{"music", 0}},
                    {},
                    {{"string", "42"}}},
        SalvageCase{
            "record_as_object",
            "{\"int\":{\"music\":1},\"string\":{\"user_data\":{ \"level\": 5,\n \"name\":\"Me\" },\"id\":\"abc\"}}",
            {{"id", "abc"}},
            {{"music", 1}},
            {},
            {{"string.user_data", "{ \"level\": 5,\n \"name\":\"Me\" }"}}},
        SalvageCase{"bad_ints",
                    R"({"int":{"ok":3,"big":4294967296,"frac":1.5,"text":"7","whole":2.0,"null":null}})",
                    {},
                    {{"ok", 3}, {"whole", 2}},
                    {},
                    {{"int.big", "4294967296"}, {"int.frac", "1.5"}, {"int.text", R"("7")"}, {"int.null", "null"}}},
        SalvageCase{
            "non_finite_floats",
            R"({"float":{"TaichiTroasCache":"nan","Total_Revenue":"inf","low":"-inf","word":"w","f":2,"over":1e39}})",
            {},
            {},
            {{"f", 2.0f}},
            {{"float.TaichiTroasCache", R"("nan")"},
             {"float.Total_Revenue", R"("inf")"},
             {"float.low", R"("-inf")"},
             {"float.word", R"("w")"},
             {"float.over", "1e39"}}},
        SalvageCase{"text_entries",
                    R"({"string":{"s":"v","n":5,"o":{"a":[1,{"b":"}"}]}}})",
                    {{"s", "v"}},
                    {},
                    {},
                    {{"string.n", "5"}, {"string.o", R"({"a":[1,{"b":"}"}]})"}}},
        SalvageCase{
            "unknown_section", R"({"int":{"a":1},"other":{"x":"y"}})", {}, {{"a", 1}}, {}, {{"other", R"({"x":"y"})"}}},
        SalvageCase{"escaped_key",
                    R"({"string":{"caf\u00e9":5,"ok":"\u00e9"}})",
                    {{"ok", "\xc3\xa9"}},
                    {},
                    {},
                    {{"string.caf\xc3\xa9", "5"}}},
        SalvageCase{"huge_text",
                    "{\"string\":{\"big\":\"" + kHuge + "\"},\"int\":{\"a\":[]}}",
                    {{"big", kHuge}},
                    {},
                    {},
                    {{"int.a", "[]"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, NonFiniteFloatsLiveInMemoryButReadBackAsAbsent) {
    PreferenceStore::UseFile(PrefsPath());
    PreferenceStore::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    PreferenceStore::SetFloat("inf", std::numeric_limits<float>::infinity());
    // NaN is not equal to itself, so isnan has to do the check.
    EXPECT_TRUE(std::isnan(PreferenceStore::GetFloat("nan", 1.0f)));
    // Starts after the values were set, so the two lines counted below come from saving and
    // reopening.
    LogCapture log;
    SaveAndReopen();
    EXPECT_FALSE(PreferenceStore::HasKey("nan"));
    EXPECT_FALSE(PreferenceStore::HasKey("inf"));
    EXPECT_EQ(PreferenceStore::GetFloat("nan", 1.0f), 1.0f);
    EXPECT_EQ(log.Count("is not a finite number"), 2);
}

// Paths that are not a store file are refused at once, without reading them,
// and moved out of the way; the store starts empty and saves normally.
TEST_F(StoreTest, NonRegularAndOversizedFilesAreRefusedAndKept) {
    // `make` puts the unsuitable thing at the path it is given; `problem` is a piece of the log
    // line that must explain the refusal.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* problem;
    };
    // Reading would hang on two of these: opening a fifo waits for a writer, and /dev/zero never
    // ends. The store therefore has to look at the kind of file before it reads.
    const Case cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"endless", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
         "not a regular file"},
        {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, "not a regular file"},
        {"oversized",
         [](const std::string& p) {
             TempFolder::Write(p, R"({"int":{"a":1}})");
             // truncate lengthens the file with zero bytes to one byte over the limit. It begins
             // with a valid store, so an "a" that loads would show that the size was not checked
             // first.
             ASSERT_EQ(::truncate(p.c_str(), eng::FilePreferenceBackend::kMaxBytes + 1), 0);
         },
         "more than the"},
    };
    // The last round left a saved prefs.json, which has to be unlinked because mkfifo, symlink and
    // mkdir all fail on an existing path. In the first round there is nothing to unlink, which
    // does no harm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(PrefsPath().c_str());
        // Copies pile up in the one folder over the rounds, so each round looks for one more than
        // before.
        const size_t before = CorruptCopies().size();
        c.make(PrefsPath());
        LogCapture log;
        PreferenceStore::UseFile(PrefsPath());
        EXPECT_TRUE(log.Contains(c.problem));
        EXPECT_FALSE(PreferenceStore::HasKey("a"));
        EXPECT_EQ(CorruptCopies().size(), before + 1) << "the refused file is kept under a new name";
        PreferenceStore::SetInt("b", 2);
        SaveAndReopen();
        EXPECT_EQ(PreferenceStore::GetInt("b"), 2);
        PreferenceStore::UseMemory();
    }
}

TEST_F(StoreTest, LeftoverTempFileNeverWinsOverTheWholeFile) {
    PreferenceStore::UseFile(PrefsPath());
    PreferenceStore::SetInt("a", 1);
    ASSERT_TRUE(PreferenceStore::Save());
    // A save becomes valid only by the rename onto the real name. Even a complete, newer temp file
    // therefore loses to prefs.json and is removed on opening, not kept as a corrupt copy.
    const std::string temp = PrefsPath() + ".tmp";
    // A later state that was fully written but never renamed, then a torn one.
    for (const char* leftover : {R"({"int":{"a":2}})", R"({"int":{"a":)"}) {
        SCOPED_TRACE(leftover);
        TempFolder::Write(temp, leftover);
        PreferenceStore::UseFile(PrefsPath());
        EXPECT_EQ(PreferenceStore::GetInt("a"), 1);
        EXPECT_FALSE(TempFolder::Exists(temp));
        EXPECT_TRUE(CorruptCopies().empty());
    }
}

TEST_F(StoreTest, TempFileWithoutAWholeFileIsIgnored) {
    TempFolder::Write(PrefsPath() + ".tmp", R"({"int":{"a":2}})");
    PreferenceStore::UseFile(PrefsPath());
    EXPECT_FALSE(PreferenceStore::HasKey("a"));
    // The temp file is neither taken over nor kept aside, and opening a missing store creates no
    // file of its own.
    EXPECT_TRUE(dir.Names().empty());
}

// A backend whose stored text can neither be read nor moved: it must never be overwritten.
struct StuckBackend final : eng::PreferenceBackend {
    // Points to a counter owned by the test, which can still read it after the backend has been
    // handed over to the store.
    int* writes;
    explicit StuckBackend(int* w) : writes(w) {}
    ReadStatus Read(std::string&) override { return ReadStatus::Failed; }
    bool Write(const std::string&) override {
        // Reports success, so a write that should not happen shows up twice: in the count and in
        // what Save returns.
        ++*writes;
        return true;
    }
    std::optional<std::string> KeepAside() override { return std::nullopt; }
    std::string Describe() const override { return "stuck-storage"; }
};

TEST_F(StoreTest, UnreadableStorageThatCannotBeMovedIsNeverOverwritten) {
    int writes = 0;
    LogCapture log;
    // The read and the attempt to move the data happen here, before any value is set. With both
    // failing, the old data may still be in place, so Save has to refuse without calling Write at
    // all.
    PreferenceStore::UseBackend(std::make_unique<StuckBackend>(&writes));
    EXPECT_TRUE(log.Contains("stuck-storage"));
    PreferenceStore::SetInt("a", 1);
    EXPECT_EQ(PreferenceStore::GetInt("a"), 1) << "the session still works in memory";
    EXPECT_FALSE(PreferenceStore::Save());
    EXPECT_EQ(writes, 0);
}

// Environment variables belong to the whole process, so both are noted before a test and put back
// after it, lest later tests see the changed folders.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Remember("HOME", home);
        Remember("XDG_DATA_HOME", xdg);
    }
    void TearDown() override {
        Restore("HOME", home);
        Restore("XDG_DATA_HOME", xdg);
    }
    static void Remember(const char* name, std::optional<std::string>& slot) {
        // The slot stays empty if the variable was not set. Restore then unsets it, because an
        // empty value is not the same state as no value.
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) ::setenv(name, slot->c_str(), 1);
        else ::unsetenv(name);
    }
    std::optional<std::string> home, xdg;
};

TEST_F(DataFolderTest, FollowsTheUserDataFolderRule) {
    struct Case {
        const char* xdg; // nullptr: unset
        const char* org;
        const char* app;
        const char* expected;
    };
    // XDG_DATA_HOME counts only if it is an absolute path; unset, empty or relative, it gives way
    // to .local/share under HOME. A slash at its end is not doubled. An empty org is left out of
    // the path, but an empty app gives no folder. Names that are "." or "..", or that contain a
    // slash or a line break, also give an empty result, so a name cannot lead out of the data
    // folder.
    const Case cases[] = {
        {"/data/xdg", "Org", "App", "/data/xdg/Org/App/"},
        {"/data/xdg/", "Org", "App", "/data/xdg/Org/App/"},
        {nullptr, "Org", "App", "/home/u/.local/share/Org/App/"},
        {"", "Org", "App", "/home/u/.local/share/Org/App/"},
        {"relative/xdg", "Org", "App", "/home/u/.local/share/Org/App/"},
        {"/data/xdg", "", "App", "/data/xdg/App/"},
        {"/data/xdg", "Org", "", ""},
        {"/data/xdg", "Org", "../escape", ""},
        {"/data/xdg", "a/b", "App", ""},
        {"/data/xdg", "..", "App", ""},
        {"/data/xdg", "Org", ".", ""},
        {"/data/xdg", "Org", "A\npp", ""},
    };
    ::setenv("HOME", "/home/u", 1);
    for (const Case& c : cases) {
        // A std::string must not be built from nullptr, so the unset case needs a text of its own.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + c.org + " " + c.app);
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(PreferenceStore::DataFolder(c.org, c.app), c.expected);
    }
}

TEST_F(DataFolderTest, DefaultFileLivesInTheDataFolder) {
    // This fixture has no folder of its own. The variable has to point to this one before
    // UseDefaultFile, or the test would write into the user's real data folder.
    TempFolder dir;
    ::setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    PreferenceStore::UseDefaultFile("Org", "App");
    PreferenceStore::SetInt("a", 1);
    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_TRUE(TempFolder::Exists(dir.path + "/Org/App/prefs.json"));
    // DataFolderTest does not reset the store as StoreTest does, so the test lets go of the file
    // itself before `dir` goes out of scope.
    PreferenceStore::UseMemory();
}

} // namespace
