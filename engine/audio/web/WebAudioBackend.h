#pragma once
#include "engine/audio/AudioBackend.h"
#include <cstddef>
#include <vector>

namespace eng {

// The browser's sound through Web Audio (web build only). There is no audio
// thread to feed: once a frame, on the main thread, the mix is rendered a
// little ahead of the audio clock in short blocks, each queued as a buffer
// that starts where the previous one ends. Browsers keep the audio context
// suspended until the first touch, click or key press (any later one resumes
// it again); until then, and whenever the context is not running, the mix is
// consumed at the pace of real time without sound, so clips end as they would.
// The context itself is made on the second frame (the rate until then 48 kHz).
class WebAudioBackend final : public AudioBackend {
public:
    static constexpr size_t kBlockFrames = 1024;
    static constexpr double kLeadSeconds = 0.1; // mixed ahead of the audio clock

    WebAudioBackend() = default;
    ~WebAudioBackend() override;

    const char* Name() const override { return "webaudio"; }
    bool Start(AudioRenderer& renderer) override;
    void Stop() override;
    int SampleRate() const override { return rate; }
    bool IsRealtime() const override { return false; }
    void Advance(float realSeconds) override;

    // The audio context exists and plays (after a gesture).
    bool IsRunning() const;

private:
    void Open();
    void RenderBlock(size_t frames, bool audible);

    AudioRenderer* renderer = nullptr;
    int rate = 48000;
    bool open = false;
    bool opening = false; // started, the context still to be made
    int advances = 0;
    double silentFrames = 0.0; // owed to the clock while the context is not running
    std::vector<float> mixed;  // interleaved stereo
    std::vector<float> left;
    std::vector<float> right;
};

} // namespace eng
