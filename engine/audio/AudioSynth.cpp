/*
 * Measures and scales clips by peak, and builds loops by folding the end of a recording over its
 * start. The work is done on interleaved samples, so buffer lengths are frames times channels.
 */
#include "engine/audio/AudioSynth.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Mathf.h"
#include <cmath>

namespace eng {

float AudioSynth::Peak(const AudioClip& clip) {
    float peak = 0.0f;
    const size_t n = clip.Samples() * static_cast<size_t>(clip.Channels());
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(clip.Data()[i]));
    return peak;
}

void AudioSynth::NormalizePeak(AudioClip& clip, float peak) {
    const float current = Peak(clip);
    // A silent clip has no peak to scale from, and dividing by it would give infinity.
    if (current <= 0.0f) return;
    const float k = peak / current;
    const size_t n = clip.Samples() * static_cast<size_t>(clip.Channels());
    float* d = clip.MutableData();
    for (size_t i = 0; i < n; ++i) d[i] *= k;
}

std::shared_ptr<AudioClip> AudioSynth::MakeSeamlessLoop(std::string name, const float* data, size_t frames,
                                                        int channels, int frequency, size_t fadeFrames) {
    if (fadeFrames >= frames) return nullptr;
    const size_t length = frames - fadeFrames;
    auto clip = AudioClip::Create(std::move(name), length, channels, frequency);
    if (!clip) return nullptr;
    const size_t ch = static_cast<size_t>(channels);
    float* out = clip->MutableData();
    // With 10 frames and a fade of 4 the loop has 6; frame 5 is followed by frame 0, which starts
    // out as mostly source frame 6.
    for (size_t i = 0; i < length * ch; ++i) out[i] = data[i];
    // The tail that would follow the loop's end is laid over its start, so
    // playing past the end continues exactly as the source would have.
    for (size_t i = 0; i < fadeFrames; ++i) {
        // The half step centres the fade: 4 frames give t = 0.125, 0.375, 0.625 and 0.875, and the
        // squares of both gains add up to 1 at each.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(fadeFrames);
        const float in = std::sin(0.5f * Mathf::PI * t);
        const float outGain = std::cos(0.5f * Mathf::PI * t);
        for (size_t c = 0; c < ch; ++c) out[i * ch + c] = data[i * ch + c] * in + data[(length + i) * ch + c] * outGain;
    }
    return clip;
}

} // namespace eng
