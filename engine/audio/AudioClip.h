#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Sound data: interleaved float PCM, mono or stereo, at its own sample rate.
// Fill a clip before it first plays; the mixer reads it from the audio thread
// without locking, so its samples must not change while it sounds.
class AudioClip {
public:
    // A silent clip of `frames` frames; nullptr when the shape is unusable
    // (0 or more than 2 channels, a rate outside 1..384000 Hz).
    static std::shared_ptr<AudioClip> Create(std::string name, size_t frames, int channels, int frequency);
    // Decodes a WAV file (8/16/24/32-bit PCM or 32/64-bit float); nullptr
    // with a log line when it cannot be read.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
    static std::shared_ptr<AudioClip> FromWavBytes(std::string name, const unsigned char* bytes, size_t size);

    const std::string& Name() const { return name; }
    size_t Samples() const { return frames; } // frames, one sample per channel each
    int Channels() const { return channels; }
    int Frequency() const { return frequency; }
    float Length() const { return static_cast<float>(static_cast<double>(frames) / frequency); }

    // Interleaved samples, Samples() * Channels() of them.
    const float* Data() const { return data.data(); }
    float* MutableData() { return data.data(); }
    // Copies interleaved samples starting at frame `offsetFrames`; false (and
    // nothing copied) when they would run past the end.
    bool SetData(const float* samples, size_t count, size_t offsetFrames);
    bool GetData(float* samples, size_t count, size_t offsetFrames) const;

    AudioClip(std::string name, size_t frames, int channels, int frequency);

private:
    std::string name;
    size_t frames;
    int channels;
    int frequency;
    std::vector<float> data;
};

} // namespace eng
