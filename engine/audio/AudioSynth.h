#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace eng {

class AudioClip;

// Small tools for clips made in code.
class AudioSynth {
public:
    // Largest absolute sample.
    static float Peak(const AudioClip& clip);
    // Scales the clip so its peak is `peak`; a silent clip is left alone.
    static void NormalizePeak(AudioClip& clip, float peak);
    // A clip of frames - fadeFrames frames whose end runs on into its start
    // with no seam: the last fadeFrames of `data` are crossfaded (equal power)
    // into its first ones. nullptr when fadeFrames leaves nothing.
    static std::shared_ptr<AudioClip> MakeSeamlessLoop(std::string name, const float* data, size_t frames, int channels,
                                                       int frequency, size_t fadeFrames);
};

} // namespace eng
