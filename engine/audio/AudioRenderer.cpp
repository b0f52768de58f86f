/*
 * Mixes the playing voices into a stereo block: Render clears the output, MixVoice adds each voice
 * to it, and the sum is clamped at the end. MixVoice reads the atomic controls once per block,
 * turns them into a target gain and ramps towards it while stepping through the clip at a
 * fractional position. When it returns false, Render marks the voice Finished and must not touch
 * it again in that block.
 */
#include "engine/audio/AudioRenderer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include <algorithm>
#include <cmath>

namespace eng {

static_assert(std::atomic<AudioRenderer::VoiceState>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

AudioRenderer::AudioRenderer() = default;

void AudioRenderer::Render(float* out, size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    const int rate = SampleRate();
    for (Voice& v : voices) {
        // The acquire pairs with the release that published Playing, so the clip, group and
        // position written before it are visible here.
        if (v.state.load(std::memory_order_acquire) != VoiceState::Playing) continue;
        if (!MixVoice(v, out, frames, rate)) v.state.store(VoiceState::Finished, std::memory_order_release);
    }
    // Clamped only after all voices are added, so opposite peaks can cancel first; 0.8 + 0.7
    // becomes 1.0.
    for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    framesRendered.fetch_add(frames, std::memory_order_relaxed);
}

void AudioRenderer::ApplyStops() {
    for (Voice& v : voices)
        if (v.state.load(std::memory_order_acquire) == VoiceState::Playing &&
            v.stopRequested.load(std::memory_order_relaxed))
            v.state.store(VoiceState::Finished, std::memory_order_release);
}

// With length 1000, position 900 and 512 frames at step 1, the sum is 1412: a loop goes on from
// 412, any other voice is done.
bool AudioRenderer::Skip(Voice& v, size_t frames, double step, double length, bool loop) {
    double pos = v.position + step * static_cast<double>(frames);
    if (pos >= length) {
        if (!loop) return false;
        pos = std::fmod(pos, length);
    }
    v.position = pos;
    return true;
}

bool AudioRenderer::MixVoice(Voice& v, float* out, size_t frames, int rate) {
    const bool stopping = v.stopRequested.load(std::memory_order_relaxed);
    const bool hold = stopping || v.paused.load(std::memory_order_relaxed);
    const AudioClip* clip = v.clip;
    const size_t length = clip ? clip->Samples() : 0;
    // Ending here also keeps a zero length out of the fmod calls below.
    if (length == 0) return false;
    const bool loop = v.loop.load(std::memory_order_relaxed);
    const double len = static_cast<double>(length);
    // Clip frames per output frame: a 44100 Hz clip at a 48000 Hz rate and pitch 1 moves 0.91875
    // per frame. A negative pitch counts as 0.
    const double step =
        static_cast<double>(clip->Frequency()) / rate * std::max(0.0f, v.pitch.load(std::memory_order_relaxed));

    // Stop, pause, mute and pitch 0 all leave the target at 0, so they share one fade-out path.
    float target = 0.0f;
    if (!hold && !v.mute.load(std::memory_order_relaxed) && step > 0.0) {
        target = v.volume.load(std::memory_order_relaxed);
        if (v.group) target *= v.group->EffectiveGain();
    }
    if (v.fresh) {
        v.fresh = false;
        if (stopping) return false; // stopped before it was ever heard
        // A loop starts at 0, so the comparison below begins its fade-in; any other sound starts
        // at its target and needs no ramp.
        v.gain = loop ? 0.0f : target;
        v.rampTarget = v.gain;
        v.rampLeft = 0;
    }
    // Compared with rampTarget, not the current gain, so a ramp that spans blocks is not restarted
    // by each one. A new target in mid-ramp starts from the gain reached so far; from 1 to 0 the
    // step is -1/128.
    if (target != v.rampTarget) {
        v.rampTarget = target;
        v.rampLeft = kRampFrames;
        v.rampStep = (target - v.gain) / static_cast<float>(kRampFrames);
    }
    if (v.gain == 0.0f && v.rampLeft == 0) {
        if (stopping) return false;
        if (hold) return true; // paused: keeps its place
        // Silent (muted, a silent group, pitch 0) but playing: it moves on as if
        // heard, so it ends or stays in phase.
        return Skip(v, frames, step, len, loop);
    }
    // A voice can be published with its position at or past the end, which would index outside the
    // samples.
    if (v.position >= len) {
        if (!loop) return false;
        v.position = std::fmod(v.position, len);
    }

    const float* data = clip->Data();
    const bool stereo = clip->Channels() == 2;
    double pos = v.position;
    float g = v.gain;
    for (size_t i = 0; i < frames; ++i) {
        if (v.rampLeft > 0) {
            g += v.rampStep;
            if (--v.rampLeft == 0) {
                // Assigning the target removes the rounding left by repeated adding, so the exact
                // comparisons with 0 hold.
                g = v.rampTarget;
                if (g == 0.0f && hold) {
                    // Faded out: a stop is done, a pause holds here.
                    v.gain = 0.0f;
                    v.position = pos;
                    // A pause returns true and keeps the voice with its position; a stop returns
                    // false and gives it up.
                    return !stopping;
                }
            }
        }
        // Linear interpolation between neighbouring frames: position 10.25 takes frame 10 plus a
        // quarter of the way to frame 11.
        const size_t i0 = static_cast<size_t>(pos);
        const float t = static_cast<float>(pos - static_cast<double>(i0));
        size_t i1 = i0 + 1;
        const bool pastEnd = i1 >= length;
        if (pastEnd) i1 = 0; // the loop's first frame, or silence after the last
        const bool tailSilent = pastEnd && !loop;
        float l, r;
        if (stereo) {
            const float l0 = data[2 * i0], r0 = data[2 * i0 + 1];
            const float l1 = tailSilent ? 0.0f : data[2 * i1];
            const float r1 = tailSilent ? 0.0f : data[2 * i1 + 1];
            l = l0 + (l1 - l0) * t;
            r = r0 + (r1 - r0) * t;
        } else {
            const float s0 = data[i0];
            const float s1 = tailSilent ? 0.0f : data[i1];
            l = r = s0 + (s1 - s0) * t;
        }
        out[2 * i] += l * g;
        out[2 * i + 1] += r * g;
        pos += step;
        if (pos >= len) {
            if (!loop) return false;
            pos -= len;
            // Needed when one step exceeds the clip: with length 3 and step 10, position 2 goes to
            // 12, then 9, then 0.
            if (pos >= len) pos = std::fmod(pos, len);
        }
    }
    v.gain = g;
    v.position = pos;
    return true;
}

} // namespace eng
