#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// A RIFF/WAVE file in memory as interleaved floats in -1..1.
class WavFile {
public:
    int channels = 2;
    int sampleRate = 48000;
    std::vector<float> samples; // interleaved

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }

    // Reads 8/16/24/32-bit integer PCM and 32/64-bit float, plain or
    // extensible headers, mono or stereo. A data chunk cut short keeps its
    // whole frames. False with a reason in `error` otherwise.
    static bool Decode(const unsigned char* bytes, size_t size, WavFile& out, std::string* error);
    // Decode of a whole file; logs why when it fails.
    static bool Load(const std::string& path, WavFile& out);

    // 16-bit PCM; samples beyond -1..1 are clamped.
    std::vector<uint8_t> Encode16() const;
    // Writes Encode16() to path; logs and returns false when it cannot.
    bool Save16(const std::string& path) const;
};

} // namespace eng
