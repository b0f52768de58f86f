#include "engine/audio/web/WebAudioBackend.h"
#include "engine/audio/AudioRenderer.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <emscripten/emscripten.h>

namespace {

// Creates the context (suspended until a gesture resumes it). Every later
// gesture resumes it too, should the browser have suspended it again (a phone
// call, another app taking the sound). The sample rate, or 0 when the browser
// has no Web Audio.
EM_JS(int, sb_audio_open, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var ctx;
    try {
        ctx = new Context({latencyHint: 'interactive'});
    } catch (e) {
        return 0;
    }
    var audio = {ctx: ctx, end: 0, unlock: null};
    // touchstart and pointerdown first, so that a held finger already sounds;
    // browsers that grant the gesture only at the lift get it from the others.
    var events = ['touchstart', 'pointerdown', 'touchend', 'mousedown', 'keydown', 'pointerup'];
    audio.unlock = function() {
        if (ctx.state !== 'running') ctx.resume().catch(function() {});
    };
    audio.forget = function() {
        events.forEach(function(t) { document.removeEventListener(t, audio.unlock, true); });
    };
    events.forEach(function(t) { document.addEventListener(t, audio.unlock, true); });
    Module.sbAudio = audio;
    return ctx.sampleRate | 0;
});

EM_JS(int, sb_audio_available, (), { return window.AudioContext || window.webkitAudioContext ? 1 : 0; });

EM_JS(void, sb_audio_close, (), {
    var audio = Module.sbAudio;
    if (!audio) return;
    audio.forget();
    audio.ctx.close().catch(function() {});
    Module.sbAudio = null;
});

EM_JS(int, sb_audio_running, (), {
    var audio = Module.sbAudio;
    return audio && audio.ctx.state === 'running' ? 1 : 0;
});

// Seconds already queued beyond the audio clock.
EM_JS(double, sb_audio_ahead, (), {
    var audio = Module.sbAudio;
    if (!audio) return 0;
    return Math.max(0, audio.end - audio.ctx.currentTime);
});

// Queues planar stereo right after what is queued (or just ahead of now when
// the queue ran dry).
EM_JS(void, sb_audio_queue, (const float* left, const float* right, int frames), {
    var audio = Module.sbAudio;
    if (!audio) return;
    var ctx = audio.ctx;
    var buffer = ctx.createBuffer(2, frames, ctx.sampleRate);
    buffer.copyToChannel(HEAPF32.subarray(left >> 2, (left >> 2) + frames), 0);
    buffer.copyToChannel(HEAPF32.subarray(right >> 2, (right >> 2) + frames), 1);
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    var at = Math.max(audio.end, ctx.currentTime + 0.005);
    source.start(at);
    audio.end = at + frames / ctx.sampleRate;
});

} // namespace

namespace eng {

WebAudioBackend::~WebAudioBackend() { Stop(); }

bool WebAudioBackend::Start(AudioRenderer& r) {
    Stop();
    if (!sb_audio_available()) {
        Log::Warning("Audio: this browser has no Web Audio; the game runs without sound");
        return false;
    }
    renderer = &r;
    renderer->SetSampleRate(rate);
    mixed.assign(kBlockFrames * 2, 0.0f);
    left.assign(kBlockFrames, 0.0f);
    right.assign(kBlockFrames, 0.0f);
    silentFrames = 0.0;
    advances = 0;
    opening = true;
    return true;
}

void WebAudioBackend::Open() {
    opening = false;
    const int hz = sb_audio_open();
    if (hz <= 0) {
        Log::Warning("Audio: the browser gave no audio context; the game runs without sound");
        return;
    }
    rate = hz;
    open = true;
    renderer->SetSampleRate(rate);
}

void WebAudioBackend::Stop() {
    if (open) sb_audio_close();
    open = false;
    opening = false;
    renderer = nullptr;
}

bool WebAudioBackend::IsRunning() const { return open && sb_audio_running() == 1; }

void WebAudioBackend::RenderBlock(size_t frames, bool audible) {
    renderer->Render(mixed.data(), frames);
    if (!audible) return;
    for (size_t i = 0; i < frames; ++i) {
        left[i] = mixed[2 * i];
        right[i] = mixed[2 * i + 1];
    }
    sb_audio_queue(left.data(), right.data(), static_cast<int>(frames));
}

void WebAudioBackend::Advance(float realSeconds) {
    if (!renderer) return;
    // Making the audio context takes a browser tens of milliseconds, and it
    // stays silent until the first gesture anyway: it is made on the second
    // frame, so the first one is drawn without waiting for it.
    if (opening && ++advances >= 2) Open();
    if (IsRunning()) {
        silentFrames = 0.0;
        double ahead = sb_audio_ahead();
        const double block = static_cast<double>(kBlockFrames) / rate;
        while (ahead < kLeadSeconds) {
            RenderBlock(kBlockFrames, true);
            ahead += block;
        }
        return;
    }
    if (!(realSeconds > 0.0f)) return;
    // A long stall is not worth mixing: at most one second.
    silentFrames = std::min(silentFrames + static_cast<double>(realSeconds) * rate, static_cast<double>(rate));
    while (silentFrames >= 1.0) {
        const size_t n = std::min(kBlockFrames, static_cast<size_t>(silentFrames));
        RenderBlock(n, false);
        silentFrames -= static_cast<double>(n);
    }
}

} // namespace eng
