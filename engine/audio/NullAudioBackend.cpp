/*
 * Stands in for a device by turning elapsed time into frames, rendering them and discarding the
 * result.
 */
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/AudioRenderer.h"
#include <algorithm>

namespace eng {

NullAudioBackend::NullAudioBackend(int sampleRate, bool advanceWithTime)
    : rate(sampleRate > 0 ? sampleRate : 48000), advance(advanceWithTime), scratch(kBlockFrames * 2) {}

bool NullAudioBackend::Start(AudioRenderer& r) {
    renderer = &r;
    renderer->SetSampleRate(rate);
    pending = 0.0;
    return true;
}

void NullAudioBackend::Advance(float realSeconds) {
    // The negated test also rejects NaN, which would otherwise stick in pending.
    if (!renderer || !advance || !(realSeconds > 0.0f)) return;
    // A long stall (a debugger, a suspended process) is not worth mixing.
    pending = std::min(pending + static_cast<double>(realSeconds) * rate, static_cast<double>(rate));
    // Fractions carry over: 0.016 s at 44100 Hz is 705.6 frames, so 705 are rendered and 0.6 waits
    // for the next call.
    while (pending >= 1.0) {
        const size_t n = std::min(kBlockFrames, static_cast<size_t>(pending));
        renderer->Render(scratch.data(), n);
        pending -= static_cast<double>(n);
    }
}

} // namespace eng
