/*
 * Builds clips that are silent or filled from decoded WAV data, and copies samples in and out.
 * Both WAV paths decode first, let Create check the shape, then move the decoded samples over the
 * zeroed buffer. A failed decode or a refused shape ends in nullptr.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include <algorithm>

namespace eng {

namespace {
// The renderer handles one or two channels, and a rate of at least 1 keeps Length() from dividing
// by zero.
bool ValidShape(int channels, int frequency) {
    return channels >= 1 && channels <= 2 && frequency >= 1 && frequency <= 384000;
}
} // namespace

// Does not check the shape; Create does that first. 100 stereo frames make 200 zeroed floats.
AudioClip::AudioClip(std::string n, size_t f, int c, int hz)
    : name(std::move(n)), frames(f), channels(c), frequency(hz), data(f * static_cast<size_t>(c), 0.0f) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, size_t frames, int channels, int frequency) {
    if (!ValidShape(channels, frequency)) {
        Log::Error("AudioClip '" + name + "': unsupported shape (" + std::to_string(channels) + " channels, " +
                   std::to_string(frequency) + " Hz)");
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::move(name), frames, channels, frequency);
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    WavFile wav;
    if (!WavFile::Load(path, wav)) return nullptr;
    auto clip = Create(path, wav.Frames(), wav.channels, wav.sampleRate);
    // The frame count stays as Create set it, so the moved buffer must hold exactly Frames() *
    // channels samples.
    if (clip) clip->data = std::move(wav.samples);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(std::string name, const unsigned char* bytes, size_t size) {
    WavFile wav;
    std::string error;
    if (!WavFile::Decode(bytes, size, wav, &error)) {
        Log::Error("AudioClip '" + name + "': " + error);
        return nullptr;
    }
    auto clip = Create(std::move(name), wav.Frames(), wav.channels, wav.sampleRate);
    if (clip) clip->data = std::move(wav.samples);
    return clip;
}

bool AudioClip::SetData(const float* samples, size_t count, size_t offsetFrames) {
    const size_t start = offsetFrames * static_cast<size_t>(channels);
    // count is in samples but the offset is in frames: in a 100-frame stereo clip, offset 90
    // starts at sample 180 and leaves room for 20. Testing start first keeps the subtraction from
    // wrapping, and subtracting avoids an overflow in start + count.
    if (start > data.size() || count > data.size() - start) return false;
    std::copy(samples, samples + count, data.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

bool AudioClip::GetData(float* samples, size_t count, size_t offsetFrames) const {
    const size_t start = offsetFrames * static_cast<size_t>(channels);
    if (start > data.size() || count > data.size() - start) return false;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(start),
              data.begin() + static_cast<std::ptrdiff_t>(start + count), samples);
    return true;
}

} // namespace eng
