#pragma once
#include "engine/audio/AudioBackend.h"
#include <cstddef>
#include <vector>

namespace eng {

// No device. By default it still consumes sound at the pace of real time
// (mixing into a scratch block on the main thread), so clips end and voices
// free up as they would on a device; tests that pull blocks themselves turn
// that off.
class NullAudioBackend final : public AudioBackend {
public:
    explicit NullAudioBackend(int sampleRate = 48000, bool advanceWithTime = true);

    const char* Name() const override { return "null"; }
    bool Start(AudioRenderer& renderer) override;
    void Stop() override { renderer = nullptr; }
    int SampleRate() const override { return rate; }
    bool IsRealtime() const override { return false; }
    void Advance(float realSeconds) override;

private:
    static constexpr size_t kBlockFrames = 1024;
    AudioRenderer* renderer = nullptr;
    int rate;
    bool advance;
    double pending = 0.0; // frames owed to the clock
    std::vector<float> scratch;
};

} // namespace eng
