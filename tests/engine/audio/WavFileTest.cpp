/*
 * Checks WAV decoding, encoding and file access, and the shape rules of the clips made from them.
 * The decode tests build whole files in memory: Fmt makes the format body, Riff wraps it and the
 * sample bytes in chunks, and a table pairs each image with the expected samples or error text.
 * The encode and disk tests go the other way, writing samples and reading them back within 16-bit
 * precision. LogCapture is used where a failure is reported through the log.
 */
#include "engine/audio/WavFile.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

// A WAV image with a given fmt body and data bytes, plus an optional chunk
// before fmt to check that unknown chunks (odd-sized ones too) are skipped.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& data, bool extraChunk = false,
                          uint32_t declaredData = 0) {
    // The RIFF size field stays 0 in these images, so the accepted cases also rely on the decoder
    // not insisting on it.
    std::vector<uint8_t> out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto put32 = [&](uint32_t v) {
        // Low byte first, as WAV requires, whatever the host's byte order: 400 becomes 0x90 0x01
        // 0x00 0x00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    if (extraChunk) {
        out.insert(out.end(), {'L', 'I', 'S', 'T'});
        // The declared size leaves out the pad byte. A reader that steps 3 bytes instead of 4
        // lands on the pad and misses the fmt chunk.
        put32(3);
        out.insert(out.end(), {1, 2, 3, 0}); // 3 bytes + pad
    }
    out.insert(out.end(), {'f', 'm', 't', ' '});
    put32(static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    // A nonzero declaredData replaces the true size, which lets a case claim more data than
    // follows. Zero means the real size is written.
    put32(declaredData ? declaredData : static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Builds the body of a fmt chunk: 16 bytes in the plain form, 40 in the extensible one. It
// validates nothing, so the refusal tests can ask for 3 channels, 12 bits or a zero rate.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible = false) {
    std::vector<uint8_t> f;
    auto put16 = [&](uint16_t v) {
        f.push_back(static_cast<uint8_t>(v));
        f.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // 0xFFFE marks the extensible form. The real sample format then moves to the sub-format field
    // below.
    put16(extensible ? 0xFFFE : tag);
    put16(channels);
    put32(rate);
    // Bytes per second, then bytes per frame: 48000 Hz, 2 channels and 16 bits give 192000 and 4.
    put32(rate * channels * bits / 8);
    put16(static_cast<uint16_t>(channels * bits / 8));
    put16(bits);
    if (extensible) {
        // Counts the extension bytes that follow: 2 for the valid bits, 4 for the channel mask and
        // 16 for the GUID.
        put16(22);
        put16(bits);
        put32(3);
        put16(tag); // sub-format GUID begins with the plain tag
        for (int i = 0; i < 14; ++i) f.push_back(0);
    }
    return f;
}

// Copies each float's bits into an integer with memcpy, which avoids an aliasing violation, then
// stores them low byte first.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> b;
    for (float v : values) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    return b;
}

// One decodable image with the result it must give. The expected samples are interleaved and
// scaled to the range -1 to 1.
struct FormatCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int channels;
    int rate;
    std::vector<float> samples;
};

TEST(WavFileDecode, ReadsEachSampleFormat) {
    // Integer samples are divided by half their range. For 8 bits the midpoint 0x80 is silence, so
    // 0xFF gives (255 - 128) / 128. For 16 bits 0x4000 gives 16384 / 32768 = 0.5, and for 24 bits
    // 0x800000 gives -1. The last case declares 400 data bytes but holds 5: one 4-byte stereo
    // frame is kept and the odd byte is dropped.
    const FormatCase cases[] = {
        {"8-bit unsigned", Riff(Fmt(1, 1, 8000, 8), {0x80, 0xFF, 0x00}), 1, 8000, {0.0f, 127.0f / 128.0f, -1.0f}},
        {"16-bit stereo", Riff(Fmt(1, 2, 44100, 16), {0x00, 0x40, 0x00, 0xC0}), 2, 44100, {0.5f, -0.5f}},
        {"24-bit", Riff(Fmt(1, 1, 48000, 24), {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}), 1, 48000, {0.5f, -1.0f}},
        {"32-bit int", Riff(Fmt(1, 1, 48000, 32), {0, 0, 0, 0x40, 0, 0, 0, 0xC0}), 1, 48000, {0.5f, -0.5f}},
        {"32-bit float", Riff(Fmt(3, 1, 22050, 32), FloatBytes({0.25f, -0.75f})), 1, 22050, {0.25f, -0.75f}},
        {"extensible 16-bit", Riff(Fmt(1, 1, 48000, 16, true), {0x00, 0x20}), 1, 48000, {0.25f}},
        {"unknown chunk first", Riff(Fmt(1, 1, 48000, 16), {0x00, 0x40}, true), 1, 48000, {0.5f}},
        {"short data keeps whole frames",
         Riff(Fmt(1, 2, 48000, 16), {0x00, 0x40, 0x00, 0x40, 0x00}, false, 400),
         2,
         48000,
         {0.5f, 0.5f}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        WavFile wav;
        std::string error;
        ASSERT_TRUE(WavFile::Decode(c.bytes.data(), c.bytes.size(), wav, &error)) << error;
        EXPECT_EQ(wav.channels, c.channels);
        EXPECT_EQ(wav.sampleRate, c.rate);
        // Has to stop the test on a mismatch, because the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(wav.samples.size(), c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(wav.samples[i], c.samples[i]) << i;
    }
}

TEST(WavFileDecode, RefusesWhatItCannotPlay) {
    // The error field is a fragment to look for, so the full message may carry more detail.
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // With no samples the image ends in the 8-byte data header, so cutting 8 bytes leaves a file
    // that stops right after fmt.
    std::vector<uint8_t> noData = Riff(Fmt(1, 1, 48000, 16), {});
    noData.resize(noData.size() - 8); // drop the data chunk header
    // Past the first two, each image breaks one rule and is otherwise well formed, so the message
    // shows which check refused it.
    const Bad cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file"},
        {"three channels", Riff(Fmt(1, 3, 48000, 16), {0, 0, 0, 0, 0, 0}), "only mono and stereo"},
        {"12-bit", Riff(Fmt(1, 1, 48000, 12), {0, 0}), "unsupported sample format"},
        {"a-law", Riff(Fmt(6, 1, 8000, 8), {0}), "unsupported sample format"},
        {"zero rate", Riff(Fmt(1, 1, 0, 16), {0, 0}), "unsupported sample rate"},
        {"no data chunk", noData, "no data chunk"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        WavFile wav;
        std::string error;
        EXPECT_FALSE(WavFile::Decode(c.bytes.data(), c.bytes.size(), wav, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(WavFileEncode, SixteenBitRoundTripClampsOutOfRange) {
    WavFile wav;
    wav.channels = 2;
    wav.sampleRate = 32000;
    wav.samples = {0.0f, 1.0f, -1.0f, 0.3333f, 2.5f, -7.0f};
    const std::vector<uint8_t> bytes = wav.Encode16();
    // A 44-byte header plus 6 samples of 2 bytes.
    ASSERT_EQ(bytes.size(), 44u + 12u);
    WavFile back;
    // The error string is optional: null is passed here.
    ASSERT_TRUE(WavFile::Decode(bytes.data(), bytes.size(), back, nullptr));
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sampleRate, 32000);
    // 2.5 and -7.0 come back as the limits 1 and -1. The others may differ by one 16-bit step,
    // which is the tolerance below.
    const float expect[] = {0.0f, 1.0f, -1.0f, 0.3333f, 1.0f, -1.0f};
    ASSERT_EQ(back.samples.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(back.samples[i], expect[i], 1.0f / 32767.0f) << i;
}

TEST(WavFileFiles, ClipLoadsFromDiskAndMissingFileIsLogged) {
    const std::string path = ::testing::TempDir() + "wavfile_test.wav";
    WavFile wav;
    wav.channels = 1;
    wav.sampleRate = 16000;
    wav.samples = {0.5f, -0.5f, 0.25f};
    ASSERT_TRUE(wav.Save16(path));
    auto clip = AudioClip::LoadWav(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Samples(), 3u);
    EXPECT_EQ(clip->Frequency(), 16000);
    EXPECT_NEAR(clip->Data()[1], -0.5f, 1e-4f);

    // Capture starts after the successful load, so the counts cover only the failing calls below.
    LogCapture log;
    EXPECT_FALSE(AudioClip::LoadWav(::testing::TempDir() + "no_such_file.wav"));
    EXPECT_EQ(log.Count("cannot open"), 1);
    EXPECT_FALSE(wav.Save16(::testing::TempDir() + "no_such_dir/x.wav"));
    EXPECT_EQ(log.Count("cannot write"), 1);
}

TEST(AudioClipShape, RefusesUnplayableShapesAndOutOfRangeData) {
    LogCapture log;
    EXPECT_FALSE(AudioClip::Create("a", 10, 0, 48000));
    EXPECT_FALSE(AudioClip::Create("b", 10, 3, 48000));
    EXPECT_FALSE(AudioClip::Create("c", 10, 1, 0));
    auto clip = AudioClip::Create("d", 4, 2, 48000);
    ASSERT_TRUE(clip);
    // Length counts frames, not samples: 4 stereo frames hold 8 samples but last 4 / 48000 s.
    EXPECT_FLOAT_EQ(clip->Length(), 4.0f / 48000.0f);
    const float data[4] = {1, 2, 3, 4};
    // The offset is in frames and the count in samples. Frame 2 is sample 4, so 4 values exactly
    // reach the end at 8; from frame 3 they would need samples 6 to 9.
    EXPECT_TRUE(clip->SetData(data, 4, 2));
    EXPECT_FALSE(clip->SetData(data, 4, 3)) << "would run past the end";
    float got[2] = {};
    // Frame 3 starts at sample 6, which holds the third value written above.
    EXPECT_TRUE(clip->GetData(got, 2, 3));
    EXPECT_FLOAT_EQ(got[0], 3.0f);
    EXPECT_FLOAT_EQ(got[1], 4.0f);
}

} // namespace
