/*
 * Exercises saved win pictures from end to end: their file names, their shrinking to thumbnails,
 * the folder store that keeps them, the PNG decoder beneath it and the lookup of the user's
 * pictures folder. Store tests lay files on disk with `Put`, start a store with `Open`, and call
 * `Settle` after each batch of requests, because results reach the test only once the store is
 * idle and the main thread queue has been drained. Damaged PNGs are made by patching bytes of a
 * valid one, so each differs from a good file in one known way. The queue and the environment
 * variables are shared by the whole process, so the fixtures clear or restore them around each
 * test.
 */
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/render/PngCodec.h"
#include "engine/render/Texture2D.h"
#include "player/FilePictureStore.h"
#include "player/PictureName.h"
#include "tests/engine/store/TempFolder.h"
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Rows are packed without padding at four bytes a pixel, so a 5 x 3 picture has 60 bytes. Alpha is
// 255 throughout.
PictureStore::Pixels Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    PictureStore::Pixels p{w, h, {}};
    p.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = 255;
    }
    return p;
}

// The encoded bytes go into a string so that the tests can cut, search and splice a PNG with
// `substr`, `find` and `+`. Zero bytes survive because the string is built from a range.
std::string PngText(const PictureStore::Pixels& p) {
    const std::vector<uint8_t> bytes = eng::PngCodec::Encode(p.rgba, p.width, p.height);
    return {bytes.begin(), bytes.end()};
}

// The bitwise form of the checksum that PNG puts at the end of each chunk, with the register
// inverted at the start and at the end.
uint32_t Crc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        // `0u - (c & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A whole small PNG whose header (its CRC mended) declares width x height:
// a few bytes asking the decoder for gigabytes.
std::string DeclaringPng(uint32_t width, uint32_t height) {
    std::string png = PngText(Solid(8, 8, 7, 7, 7));
    // The file starts with an 8 byte signature, then the header chunk's 4 byte length and 4 byte
    // type, which puts the width at offset 16 and the height at 20.
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are big-endian, so the highest byte goes first: 16000 is 0x3E80 and becomes
        // 00 00 3E 80.
        png[static_cast<size_t>(16 + i)] = static_cast<char>(width >> (24 - 8 * i));
        png[static_cast<size_t>(20 + i)] = static_cast<char>(height >> (24 - 8 * i));
    }
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12,
    // with the CRC itself following at 29. Left stale, it would give a reader that checks it
    // another ground to refuse the file than the size under test.
    const uint32_t crc = Crc32(png.substr(12, 17));
    for (int i = 0; i < 4; ++i) png[static_cast<size_t>(29 + i)] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

} // namespace

TEST(PictureNameTest, ReadsOnlyTheNamesItWrites) {
    const PictureName made = PictureName::At(12, 1798193700); // 2026-12-25 10:15:00 UTC
    EXPECT_EQ(made.FileName(), "level-12-20261225T101500Z.png");
    EXPECT_EQ(made.DateText(), "12/25/2026 10:15");
    // The serial tells apart pictures that share a level and a second. It appears in the name only
    // as a suffix, and the name without one sorts first.
    PictureName second = made;
    second.serial = 2;
    EXPECT_EQ(second.FileName(), "level-12-20261225T101500Z-2.png");
    // Writing and parsing must be inverses, since the name on disk is where a restarted store gets
    // the level from.
    EXPECT_EQ(PictureName::Parse(second.FileName()), second);
    EXPECT_LT(made, second);
    EXPECT_LT(PictureName::At(99, 1798193700), PictureName::At(1, 1798193701)) << "time orders, not the level";

    // The refused names each break one rule: a level of zero, a leading zero, no level, a level
    // too large for 32 bits, a time without its Z, a letter in the date, an ending that differs
    // even in case. The suffix `-1` is refused as well, because the first picture of a second is
    // written with no suffix, while `-3` is fine without a `-2` beside it.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"level-1-20261225T101500Z.png", true},
        {"level-0-20261225T101500Z.png", false},
        {"level-01-20261225T101500Z.png", false},
        {"level-1-20261225T101500Z-1.png", false},
        {"level-1-20261225T101500Z-3.png", true},
        {"level-1-20261225T101500.png", false},
        {"level-1-2026122XT101500Z.png", false},
        {"level-1-20261225T101500Z.png.tmp", false},
        {"level--20261225T101500Z.png", false},
        {"holiday.png", false},
        {"level-99999999999-20261225T101500Z.png", false},
        {"level-1-20261225T101500Z.PNG", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureName::Parse(c.name).has_value(), c.ok) << c.name;
}

TEST(PictureStoreShrinkTest, AveragesEachBlock) {
    PictureStore::Pixels p = Solid(8, 4, 0, 0, 0);
    // The left 4x4 block half white: its thumbnail pixel is mid grey.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c)
                p.rgba[(static_cast<size_t>(y) * 8u + static_cast<size_t>(x)) * 4u + static_cast<size_t>(c)] = 255;
    // The second argument is the side of the block averaged into one pixel, so 8 x 4 becomes 2 x
    // 1.
    const PictureStore::Pixels t = PictureStore::Shrink(p, 4);
    ASSERT_EQ(t.width, 2);
    ASSERT_EQ(t.height, 1);
    // Eight of the block's sixteen pixels are 255, so the mean is 2040 / 16 = 127.5. Expecting 128
    // pins rounding to nearest, where cutting off the fraction would give 127.
    EXPECT_EQ(t.rgba[0], 128);
    // Index 4 is the red of the second pixel, whose block stayed black, and index 7 is its alpha,
    // which must stay opaque.
    EXPECT_EQ(t.rgba[4], 0);
    EXPECT_EQ(t.rgba[7], 255);
}

// Gives each test its own folder and at most one open store. Files that the start-up scan should
// meet have to be in place before `Open`.
class FilePictureStoreTest : public ::testing::Test {
protected:
    void SetUp() override { eng::MainThreadQueue::Clear(); }
    void TearDown() override {
        // The store goes first and the queue is cleared after it, so a callback it had still
        // queued cannot run in a later test, where the locals it captured by reference no longer
        // exist.
        store.reset();
        eng::MainThreadQueue::Clear();
    }
    std::string Pictures() const { return folder.path + "/pictures"; }
    // Returns once the start-up scan has been delivered, so `Entries` can be read at once. The new
    // store is built before the assignment drops the old one, so a test that reopens the folder
    // resets `store` first.
    FilePictureStore& Open() {
        store = std::make_unique<FilePictureStore>(Pictures(), folder.path + "/export");
        Settle();
        return *store;
    }
    // The order matters: draining before the store is idle would miss whatever its remaining work
    // queues afterwards.
    void Settle() {
        store->WaitIdle();
        eng::MainThreadQueue::Drain();
    }
    // Places a file as an earlier run would have left it. The results of `mkdir` are ignored
    // because the folders already exist from the second call on. By default a valid thumbnail
    // comes along, so a refusal can only be due to the picture itself.
    void Put(const std::string& name, const std::string& bytes, bool thumb = true) {
        ::mkdir(Pictures().c_str(), 0700);
        ::mkdir((Pictures() + "/thumbs").c_str(), 0700);
        TempFolder::Write(Pictures() + "/" + name, bytes);
        if (thumb) TempFolder::Write(Pictures() + "/thumbs/" + name, PngText(Solid(4, 4, 9, 9, 9)));
    }

    TempFolder folder;
    std::unique_ptr<FilePictureStore> store;
};

TEST_F(FilePictureStoreTest, AddedPicturesComeBackNewestFirstAsTextures) {
    FilePictureStore& s = Open();
    EXPECT_TRUE(s.Entries().empty());
    // Both are added before settling and may fall within the same second, yet the one added last
    // has to be listed first.
    s.Add(3, Solid(16, 12, 200, 10, 10), Solid(4, 3, 200, 10, 10));
    s.Add(4, Solid(16, 12, 10, 200, 10), Solid(4, 3, 10, 200, 10));
    Settle();
    ASSERT_EQ(s.Entries().size(), 2u);
    EXPECT_EQ(s.Entries()[0].level, 4);
    EXPECT_EQ(s.Entries()[1].level, 3);
    EXPECT_TRUE(TempFolder::Exists(Pictures() + "/" + s.Entries()[1].FileName()));
    EXPECT_TRUE(TempFolder::Exists(Pictures() + "/thumbs/" + s.Entries()[1].FileName()));

    std::shared_ptr<eng::Texture2D> thumb, full;
    bool called = false;
    // The two loads ask for different entries with different colours, green for level 4 and red
    // for level 3, so a mix-up of entries or of thumbnail and picture shows in the pixels checked
    // below.
    s.LoadThumbnail(s.Entries()[0], [&](std::shared_ptr<eng::Texture2D> t) { thumb = std::move(t); });
    s.LoadPicture(s.Entries()[1], [&](std::shared_ptr<eng::Texture2D> t) { full = std::move(t); });
    // No picture exists for this name. `called` is needed because the check inside the callback
    // would pass unnoticed if the callback never ran.
    s.LoadPicture(PictureName::At(5, 0), [&](std::shared_ptr<eng::Texture2D> t) {
        called = true;
        EXPECT_FALSE(t) << "a picture that is not there";
    });
    eng::LogCapture log;
    Settle();
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 4);
    EXPECT_EQ(thumb->GetPixel(1, 1).g, 200.0f / 255.0f);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Width(), 16);
    EXPECT_EQ(full->GetPixel(0, 0).r, 200.0f / 255.0f);
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains("cannot read"));

    // A new process finds the same pictures.
    store.reset();
    // The old store was reset above so that the two never work on the same folder together. The
    // entries must now come from the disk alone.
    EXPECT_EQ(Open().Entries().size(), 2u);
}

TEST_F(FilePictureStoreTest, StartSkipsForeignTruncatedAndUnfinishedFilesAndMendsThumbnails) {
    const std::string whole = PngText(Solid(8, 8, 1, 2, 3));
    Put("level-1-20261225T101500Z.png", whole);
    Put("level-2-20261225T101501Z.png", whole, false);                             // thumbnail lost
    // Half of the file still has a good name and the PNG signature, so only a look at the whole
    // file can tell that it is broken.
    Put("level-3-20261225T101502Z.png", whole.substr(0, whole.size() / 2));        // cut short
    Put("holiday.png", whole, false);                                              // the player's own file
    Put("level-4-20261225T101503Z.png.tmp", whole, false);                         // an interrupted write
    TempFolder::Write(Pictures() + "/thumbs/level-9-20261225T101509Z.png", whole); // its picture is gone
    // Capture starts before `Open` because the messages expected below come from the start-up
    // scan.
    eng::LogCapture log;
    FilePictureStore& s = Open();
    ASSERT_EQ(s.Entries().size(), 2u);
    EXPECT_EQ(s.Entries()[0].level, 2);
    EXPECT_EQ(s.Entries()[1].level, 1);
    EXPECT_TRUE(log.Contains("skipped " + Pictures() + "/holiday.png: not a picture of this game"));
    EXPECT_TRUE(log.Contains("skipped " + Pictures() + "/level-3-20261225T101502Z.png: not a whole PNG file"));
    EXPECT_TRUE(log.Contains("removed the unfinished"));
    EXPECT_TRUE(TempFolder::Exists(Pictures() + "/holiday.png")) << "a file of the player's stays";
    EXPECT_FALSE(TempFolder::Exists(Pictures() + "/level-4-20261225T101503Z.png.tmp"));
    EXPECT_FALSE(TempFolder::Exists(Pictures() + "/thumbs/level-9-20261225T101509Z.png"));
    EXPECT_TRUE(TempFolder::Exists(Pictures() + "/thumbs/level-2-20261225T101501Z.png")) << "made again";
}

// Files a player's disk may hold under this game's picture names.
TEST_F(FilePictureStoreTest, HostileFilesAreSkippedWithTheirReasonAndNeverBlockOrFillMemory) {
    const std::string ok = PngText(Solid(8, 8, 1, 2, 3));
    // Two kinds of refusal are told apart. Where the declared size can be read, the message names
    // it, as for 16000 x 16000, which would need about 1 GB of pixels. Sizes the decoder itself
    // rejects, 60000 a side or a width that is negative as a signed number, count as no whole PNG.
    // The 4097 x 1 picture is genuine and just one pixel over the limit of 4096.
    const struct {
        const char* what;
        std::string bytes; // empty with fifo: a named pipe
        bool thumb;
        const char* logged; // after "skipped <path>: "
        bool fifo = false;
    } cases[] = {
        {"empty", "", true, "not a whole PNG file"},
        {"huge declared", DeclaringPng(16000, 16000), true, "it declares 16000 x 16000 pixels, more than 4096 a side"},
        {"beyond the decoder", DeclaringPng(60000, 60000), true, "not a whole PNG file"},
        {"huge, thumbnail lost", DeclaringPng(20000, 30), false, "it declares 20000 x 30 pixels"},
        {"wider than read", PngText(Solid(4097, 1, 1, 1, 1)), true, "it declares 4097 x 1 pixels"},
        {"negative width", DeclaringPng(0x80000001u, 8), true, "not a whole PNG file"},
        {"a named pipe", "", true, "not a whole PNG file", true},
        {"garbage", std::string(4096, 'x'), true, "not a whole PNG file"},
    };
    int n = 0;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        // Counting `n` up gives each file its own second and so its own name. With equal names a
        // later case would overwrite an earlier one.
        const std::string name = PictureName::At(1, 1700000000 + n++).FileName();
        Put(name, c.bytes, c.thumb);
        // `Put` has made a regular file and its thumbnail, and the pipe then takes the file's
        // place. Opening a pipe for reading normally blocks until a writer comes, and none does
        // here, so a store that simply opened it would hang the test in `Settle`.
        if (c.fifo) {
            ::unlink((Pictures() + "/" + name).c_str());
            ASSERT_EQ(::mkfifo((Pictures() + "/" + name).c_str(), 0600), 0);
        }
        paths.push_back(Pictures() + "/" + name);
    }
    Put(PictureName::At(2, 1800000000).FileName(), ok);
    eng::LogCapture log;
    FilePictureStore& s = Open();
    ASSERT_EQ(s.Entries().size(), 1u) << "only the whole picture of a sane size";
    EXPECT_EQ(s.Entries()[0].level, 2);
    // `paths` was filled in the order of `cases`, so one index serves both. Matching the full path
    // ties each reason to its own file.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(log.Contains("Pictures: skipped " + paths[i] + ": " + cases[i].logged))
            << cases[i].what << "\n"
            << testing::PrintToString(log.Lines());

    // Replaced after the start: a load refuses it and names the file and why.
    TempFolder::Write(Pictures() + "/" + s.Entries()[0].FileName(), DeclaringPng(12000, 12000));
    // An empty thumbnail gets its own reason when loaded, while the start-up scan above reports an
    // empty picture as not a whole PNG file.
    TempFolder::Write(Pictures() + "/thumbs/" + s.Entries()[0].FileName(), "");
    // Counts the callbacks, since a refused load must still answer, with no texture, or its caller
    // would wait forever.
    int calls = 0;
    s.LoadPicture(s.Entries()[0], [&](std::shared_ptr<eng::Texture2D> t) {
        ++calls;
        EXPECT_FALSE(t);
    });
    s.LoadThumbnail(s.Entries()[0], [&](std::shared_ptr<eng::Texture2D> t) {
        ++calls;
        EXPECT_FALSE(t);
    });
    Settle();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.Contains("Pictures: cannot read " + Pictures() + "/" + s.Entries()[0].FileName() +
                             ": it declares 12000 x 12000 pixels"));
    EXPECT_TRUE(log.Contains("Pictures: cannot read " + Pictures() + "/thumbs/" + s.Entries()[0].FileName() +
                             ": an empty file"));
}

TEST(PngCodecTest, RefusesDeclaredSidesBeyondItsLimitUnread) {
    const std::string png = PngText(Solid(300, 20, 9, 9, 9));
    const std::vector<uint8_t> bytes(png.begin(), png.end());
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(eng::PngCodec::ReadSize(bytes, w, h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 20);
    // The limit is inclusive and applies to the longer side here: 299 refuses a width of 300 and
    // 300 accepts it. The buffer staying empty shows that no pixels were delivered before the
    // refusal.
    EXPECT_FALSE(eng::PngCodec::Decode(bytes, rgba, w, h, 299));
    EXPECT_TRUE(rgba.empty());
    EXPECT_TRUE(eng::PngCodec::Decode(bytes, rgba, w, h, 300));
    EXPECT_EQ(rgba.size(), 300u * 20u * 4u);
    // No limit is passed this time, so the decoder's default has to refuse a side one beyond
    // `kMaxSide`.
    const std::string huge = DeclaringPng(eng::PngCodec::kMaxSide + 1, 1);
    EXPECT_FALSE(eng::PngCodec::Decode(std::vector<uint8_t>(huge.begin(), huge.end()), rgba, w, h));
}

// A chunk declaring more bytes than the file holds: stb set aside the declared length (2 GB) first.
TEST(PngCodecTest, ChunksThatRunPastTheFileAreRefusedUnread) {
    const std::string png = PngText(Solid(5, 3, 1, 2, 3));
    // `find` gives the position of the chunk's type, and the length field is the four bytes before
    // it.
    const size_t idat = png.find("IDAT") - 4;
    // Changes the length field only. The CRC does not cover that field, so it needs no mending.
    const auto withLength = [&](uint32_t length) {
        std::string f = png;
        for (int i = 0; i < 4; ++i) f[idat + static_cast<size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
        return f;
    };
    // A chunk takes 12 bytes besides its data: length, type and CRC. From `idat` the file can
    // therefore hold at most `size - idat - 12` data bytes, and one more is the smallest overrun.
    // The length 0xFFFFFFFF would wrap round if added to an offset in 32 bits. The last file keeps
    // 40 bytes, which ends seven bytes into the chunk that starts at 33.
    const struct {
        const char* name;
        std::string file;
        bool ok;
    } cases[] = {
        {"as written", png, true},
        {"2 GB declared", withLength(0x7FFFFFF0u), false},
        {"4 GB declared", withLength(0xFFFFFFFFu), false},
        {"one byte too many", withLength(static_cast<uint32_t>(png.size() - idat - 12 + 1)), false},
        {"cut inside a chunk header", png.substr(0, 40) + png.substr(png.size() - 8), false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_EQ(eng::PngCodec::Decode(std::vector<uint8_t>(c.file.begin(), c.file.end()), rgba, w, h), c.ok)
            << c.name;
    }
}

// PNG allows empty IDAT chunks; the decoder once copied the first into a buffer it had not made.
TEST(PngCodecTest, EmptyImageChunksReadAsTheSamePicture) {
    const PictureStore::Pixels p = Solid(5, 3, 10, 20, 30);
    const std::string png = PngText(p);
    // The explicit size of 8 is required, since the literal starts with zero bytes and would
    // otherwise make an empty string. With no data in the chunk, its CRC covers the type alone.
    const std::string empty = std::string("\0\0\0\0IDAT", 8) + [] {
        const uint32_t crc = Crc32("IDAT");
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
        return b;
    }();
    // The signature is 8 bytes and the header chunk 4 + 4 + 13 + 4 = 25, so the next chunk starts
    // at 33.
    const size_t afterHeader = 8 + 25;
    // The last case inserts before the final 12 bytes, which are the closing chunk with no data of
    // its own.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"first", png.substr(0, afterHeader) + empty + png.substr(afterHeader)},
        {"twice", png.substr(0, afterHeader) + empty + empty + png.substr(afterHeader)},
        {"last", png.substr(0, png.size() - 12) + empty + png.substr(png.size() - 12)},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(eng::PngCodec::Decode(bytes, rgba, w, h)) << c.name;
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(rgba, p.rgba) << c.name;
    }
}

TEST_F(FilePictureStoreTest, KeepsTheNewest200) {
    const std::string png = PngText(Solid(4, 4, 5, 5, 5));
    // Fills the store exactly to its limit with pictures one second apart, so a single `Add` goes
    // one over and the picture with `i` = 0 has to go.
    for (int i = 0; i < static_cast<int>(PictureStore::kKeep); ++i)
        Put(PictureName::At(1, 1700000000 + i).FileName(), png);
    FilePictureStore& s = Open();
    ASSERT_EQ(s.Entries().size(), PictureStore::kKeep);
    // Capturing only after `Open` means the message about the limit must come from the `Add`, not
    // from the start-up scan.
    eng::LogCapture log;
    s.Add(7, Solid(8, 8, 1, 1, 1), Solid(2, 2, 1, 1, 1));
    Settle();
    ASSERT_EQ(s.Entries().size(), PictureStore::kKeep);
    EXPECT_EQ(s.Entries().front().level, 7);
    const std::string oldest = PictureName::At(1, 1700000000).FileName();
    EXPECT_NE(s.Entries().back().FileName(), oldest);
    EXPECT_FALSE(TempFolder::Exists(Pictures() + "/" + oldest));
    EXPECT_FALSE(TempFolder::Exists(Pictures() + "/thumbs/" + oldest));
    EXPECT_TRUE(log.Contains("the newest 200 are kept"));
}

TEST_F(FilePictureStoreTest, AFailedWriteIsLoggedAndTriedAgainAtTheNextWin) {
    // A file where the folder should be: every write fails, as on a full disk.
    TempFolder::Write(Pictures(), "in the way");
    FilePictureStore& s = Open();
    eng::LogCapture log;
    s.Add(1, Solid(8, 8, 1, 1, 1), Solid(2, 2, 1, 1, 1));
    Settle();
    // A picture is listed only once it is on disk, so a failed write leaves no entry that could
    // not be loaded.
    EXPECT_TRUE(s.Entries().empty());
    EXPECT_TRUE(log.Contains("cannot keep level-1-"));
    EXPECT_TRUE(log.Contains("tried again at the next win"));

    ::unlink(Pictures().c_str());
    // With the obstacle gone, this `Add` has to bring the first picture along from memory, and the
    // first keeps its place as the older one.
    s.Add(2, Solid(8, 8, 2, 2, 2), Solid(2, 2, 2, 2, 2));
    Settle();
    ASSERT_EQ(s.Entries().size(), 2u) << "the earlier picture was written too";
    EXPECT_EQ(s.Entries()[0].level, 2);
    EXPECT_EQ(s.Entries()[1].level, 1);
}

TEST_F(FilePictureStoreTest, ExportWritesANewFileEachTimeAndNeverReplacesOne) {
    FilePictureStore& s = Open();
    s.Add(5, Solid(8, 8, 50, 60, 70), Solid(2, 2, 50, 60, 70));
    Settle();
    ASSERT_EQ(s.Entries().size(), 1u);
    std::vector<std::string> paths;
    // Both exports are requested before settling, so the second must notice the file made by the
    // first and move on to the suffix `-2`.
    for (int i = 0; i < 2; ++i)
        s.Export(s.Entries()[0], [&](bool ok, const std::string& where) {
            EXPECT_TRUE(ok) << where;
            paths.push_back(where);
        });
    Settle();
    ASSERT_EQ(paths.size(), 2u);
    // The last four characters, `.png`, are cut off so that the suffix can go in front of them.
    const std::string stem = folder.path + "/export/sketchbloom-" +
                             s.Entries()[0].FileName().substr(0, s.Entries()[0].FileName().size() - 4);
    EXPECT_EQ(paths[0], stem + ".png");
    EXPECT_EQ(paths[1], stem + "-2.png");
    // The export has to be a byte for byte copy of the kept file, not a picture encoded anew.
    EXPECT_EQ(TempFolder::Read(paths[1]), TempFolder::Read(Pictures() + "/" + s.Entries()[0].FileName()));
}

// Changes environment variables of the whole process, so it puts back what was there before each
// test.
class PicturesFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            // The value is copied because a later `setenv` may invalidate the pointer from
            // `getenv`. `nullopt` keeps a variable that was unset apart from one that was empty.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    TempFolder home;
};

TEST_F(PicturesFolderTest, FollowsTheUserDirsRuleAndFallsBackToHome) {
    ::mkdir((home.path + "/Bilder").c_str(), 0700);
    ::mkdir((home.path + "/.config").c_str(), 0700);
    ::mkdir((home.path + "/Env").c_str(), 0700);
    ::setenv("HOME", home.path.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // A folder counts only if it exists and is absolute or starts with `$HOME/`; otherwise the
    // home folder is the answer. `$HOMEBilder` lacks the slash. A relative environment value is
    // passed over in favour of the file, a commented line is ignored, and a trailing slash is
    // dropped.
    const struct {
        const char* env;      // XDG_PICTURES_DIR, or nullptr
        const char* dirsLine; // the line in user-dirs.dirs, or nullptr for no file
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, home.path},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", home.path + "/Bilder"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/Missing\"", home.path},
        {nullptr, "XDG_PICTURES_DIR=\"$HOMEBilder\"", home.path},
        {nullptr, "XDG_PICTURES_DIR=relative", home.path},
        {"relative/path", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", home.path + "/Bilder"},
        {nullptr, "# XDG_PICTURES_DIR=\"$HOME/Env\"\nXDG_PICTURES_DIR=\"$HOME/Bilder/\"", home.path + "/Bilder"},
    };
    for (const auto& c : cases) {
        // Both sources are set or removed for each row, so none inherits the variable or the file
        // of the row before.
        c.env ? ::setenv("XDG_PICTURES_DIR", c.env, 1) : ::unsetenv("XDG_PICTURES_DIR");
        ::unlink((home.path + "/.config/user-dirs.dirs").c_str());
        if (c.dirsLine) TempFolder::Write(home.path + "/.config/user-dirs.dirs", std::string(c.dirsLine) + "\n");
        EXPECT_EQ(FilePictureStore::UserPicturesFolder(), c.expected)
            << (c.env ? c.env : "-") << " / " << (c.dirsLine ? c.dirsLine : "-");
    }
    ::setenv("XDG_PICTURES_DIR", (home.path + "/Env").c_str(), 1);
    // The file from the last row still names an existing folder, so this shows precedence and not
    // just a fallback.
    EXPECT_EQ(FilePictureStore::UserPicturesFolder(), home.path + "/Env") << "the environment wins";
}
