/*
 * Converts between WAV bytes and float samples. Decode walks the chunks, checks the format and
 * passes each sample through ReadSample; Encode16 writes a 44-byte header and then the clamped
 * samples. Load and Save16 wrap these two with file access and logging. Multi-byte values are put
 * together and split by shifts, so the host's byte order does not matter.
 */
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace eng {

namespace {

uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Returns false so that a check can report and leave in one statement; error may be null.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Relies on Decode having checked the pair of format and bits: a float that is not 32 bits wide is
// read as 64, and an integer of any width not listed as 32.
float ReadSample(const unsigned char* p, int format, int bits) {
    if (format == 3) {
        if (bits == 32) {
            float f;
            uint32_t u = U32(p);
            std::memcpy(&f, &u, 4);
            return f;
        }
        uint64_t u = static_cast<uint64_t>(U32(p)) | static_cast<uint64_t>(U32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return static_cast<float>(d);
    }
    switch (bits) {
    // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24: {
        // The three bytes go into the top of the word so that the shift back down extends the
        // sign: FF FF FF becomes FFFFFF00, then -1.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                         static_cast<uint32_t>(p[2]) << 24) >>
                    8;
        return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    }
}

} // namespace

// The first data chunk ends the search, and out is written only after every check has passed, so a
// failed decode leaves it as it was.
bool WavFile::Decode(const unsigned char* bytes, size_t size, WavFile& out, std::string* error) {
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = bytes + pos;
        const uint32_t chunkSize = U32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the declared size and the bytes really present must cover the fields read
            // below.
            if (chunkSize < 16 || available < 16) return Fail(error, "format chunk too short");
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = U32(chunk + 12);
            bits = U16(chunk + 22);
            if (format == 0xFFFE) {
                if (chunkSize < 40 || available < 40) return Fail(error, "extensible format chunk too short");
                format = U16(chunk + 8 + 24); // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "data before format");
            const bool intOk = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floatOk = format == 3 && (bits == 32 || bits == 64);
            if (!intOk && !floatOk) return Fail(error, "unsupported sample format");
            if (channels < 1 || channels > 2) return Fail(error, "only mono and stereo are supported");
            if (rate < 1 || rate > 384000) return Fail(error, "unsupported sample rate");
            const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
            // The earlier checks keep frameBytes above zero. If a 16-bit stereo chunk declares
            // 1000 bytes but only 10 are left, 10 / 4 gives 2 whole frames.
            const size_t frames = std::min<size_t>(chunkSize, available) / frameBytes;
            out.channels = channels;
            out.sampleRate = static_cast<int>(rate);
            out.samples.resize(frames * static_cast<size_t>(channels));
            const unsigned char* p = bytes + body;
            const size_t step = static_cast<size_t>(bits / 8);
            for (size_t i = 0; i < out.samples.size(); ++i, p += step) out.samples[i] = ReadSample(p, format, bits);
            return true;
        }
        // Chunks are padded to an even size.
        const size_t advance = 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1u);
        // A chunk claiming more than is left ends the walk, which keeps pos within size and the
        // subtractions above from wrapping.
        if (advance > size - pos) break;
        pos += advance;
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

bool WavFile::Load(const std::string& path, WavFile& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("WAV: cannot open " + path);
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    // An empty file fails Decode's size check and is logged like any other bad file.
    if (!Decode(bytes.data(), bytes.size(), out, &error)) {
        Log::Error("WAV: " + path + ": " + error);
        return false;
    }
    return true;
}

std::vector<uint8_t> WavFile::Encode16() const {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 44 - 8 = 36, plus the samples. Two bytes per
    // sample keep the data even, so no padding byte is needed.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (float s : samples) {
        // NaN passes through clamp unchanged and has no integer value, so it is written as
        // silence.
        const float c = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        // Full scale maps to 32767 and -32767, so -32768 is never written. Decode divides by
        // 32768, so 1.0 reads back as about 0.99997.
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f))));
    }
    return out;
}

bool WavFile::Save16(const std::string& path) const {
    const std::vector<uint8_t> bytes = Encode16();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check serves both a failed open and an error the stream reported while writing.
    if (!f) {
        Log::Error("WAV: cannot write " + path);
        return false;
    }
    return true;
}

} // namespace eng
