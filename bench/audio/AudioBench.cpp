// Audio figures: synthesis time of the game's sounds, cost of one mixed
// device block, and allocations in the mixing path (there must be none).
//
//   bench_audio --wav-dir=DIR   also writes each sound and a 12 s game-like
//                               mix to DIR as 16-bit WAV, to listen to.
#include "bench/support/AllocScope.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSynth.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "presentation/GameSounds.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace eng;

namespace {

// The set is declared inside the loop, so each iteration times its destruction as well as its
// creation.
void BM_GameSoundsCreate(benchmark::State& state) {
    for (auto _ : state) {
        GameSounds s = GameSounds::Create();
        benchmark::DoNotOptimize(s.music->Data());
    }
}
BENCHMARK(BM_GameSoundsCreate)->Unit(benchmark::kMillisecond);

// A looping multi-voice scene for the mixing benchmarks. The member order matters: audio is a
// reference obtained from engine, so engine has to be constructed first.
struct MixScene {
    Engine engine;
    AudioSystem& audio = engine.GetSystem<AudioSystem>();
    std::shared_ptr<AudioMixer> mixer = AudioMixer::Create("bench");
    std::vector<float> block;

    MixScene(int voices, int clipRate) {
        audio.SetBackend(std::make_unique<NullAudioBackend>(48000, false));
        auto music = mixer->AddGroup("Music");
        auto effect = mixer->AddGroup("Effect");
        // 48000 samples per channel, so the tone lasts 1 s at 48000 Hz and about 1.09 s at 44100
        // Hz.
        auto clip = AudioClip::Create("tone", 48000, 2, clipRate);
        // Samples() counts per channel, hence the factor 2 for interleaved stereo. The 0.01
        // amplitude keeps even 64 voices summed at no more than 0.64, before any gain.
        for (size_t i = 0; i < clip->Samples() * 2; ++i) clip->MutableData()[i] = 0.01f * std::sin(0.01f * i);
        for (int i = 0; i < voices; ++i) {
            GameObject* go = GameObject::Create("s");
            auto* s = go->AddComponent<AudioSource>();
            s->playOnAwake = false;
            s->clip = clip;
            s->loop = true;
            // Gives each voice its own playback rate: voice 0 runs at 1.00, voice 5 at 1.05 and
            // voice 63 at 1.63.
            s->pitch = 1.0f + 0.01f * static_cast<float>(i);
            // Odd voices go to Music and even ones to Effect, so 6 voices load both groups with 3
            // each.
            s->outputAudioMixerGroup = i % 2 ? music : effect;
            s->Play();
        }
        // Room for the 512 stereo frames BM_MixBlock asks for, allocated here so that it stays out
        // of the measured loop.
        block.resize(512 * 2);
    }
};

// One 512-frame device block (10.7 ms of sound at 48 kHz).
void BM_MixBlock(benchmark::State& state) {
    MixScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    AudioRenderer& r = scene.audio.Renderer();
    // Opened after the scene is built, so voices, clip and buffer are not counted.
    AllocScope allocs;
    int64_t blocks = 0;
    for (auto _ : state) {
        // Calls the renderer directly with no engine frame in between, so the loop times mixing
        // without the per-frame bookkeeping that BM_AudioFrame covers.
        r.Render(scene.block.data(), 512);
        benchmark::DoNotOptimize(scene.block.data());
        ++blocks;
    }
    state.counters["allocs_per_block"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(blocks);
    state.counters["voices"] = scene.audio.ActiveVoiceCount();
}
// Arguments are voice count and clip rate. The last two cases differ in clip rate alone, so
// comparing them shows what a rate other than the backend's 48000 costs.
BENCHMARK(BM_MixBlock)->Args({6, 48000})->Args({64, 48000})->Args({64, 44100})->Unit(benchmark::kMicrosecond);

// A game frame's audio work on the main thread: field sync and voice
// bookkeeping, one one-shot started and left to end.
void BM_AudioFrame(benchmark::State& state) {
    MixScene scene(6, 48000);
    auto click = GameSounds::MakeButtonClick();
    GameObject* go = GameObject::Create("ui");
    auto* ui = go->AddComponent<AudioSource>();
    ui->playOnAwake = false;
    // Ten uncounted frames let the scene settle before the allocation scope opens.
    for (int i = 0; i < 10; ++i) scene.engine.Frame(1.0f / 60.0f);
    AllocScope allocs;
    int64_t frames = 0;
    for (auto _ : state) {
        // Starts a click on frames 0, 30, 60 and so on, every half second of game time. Frame 0 is
        // inside the measured span, so even a short run includes one start.
        if (frames % 30 == 0) ui->PlayOneShot(click);
        scene.engine.Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs.Allocations()) / static_cast<double>(frames);
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

// Prints level figures for one clip, reading its data as interleaved channels. The clip must hold
// at least one sample per channel, because the seam check reads frame n - 1.
void Report(const char* name, const AudioClip& clip, bool loops) {
    const size_t n = clip.Samples(), ch = static_cast<size_t>(clip.Channels());
    double sum = 0.0, dc = 0.0;
    for (size_t i = 0; i < n * ch; ++i) {
        sum += clip.Data()[i] * clip.Data()[i];
        dc += clip.Data()[i];
    }
    // The loop seam against the clip's own sample-to-sample movement.
    double seam = 0.0, step = 0.0;
    for (size_t c = 0; c < ch; ++c) {
        // When a clip loops, its last sample is followed by its first. This keeps the largest such
        // jump over the channels; one no bigger than the largest ordinary step should not stand
        // out as a click.
        seam = std::max(seam, std::fabs(double(clip.Data()[c]) - clip.Data()[(n - 1) * ch + c]));
        for (size_t i = 1; i < n; ++i)
            step = std::max(step, std::fabs(double(clip.Data()[i * ch + c]) - clip.Data()[(i - 1) * ch + c]));
    }
    // Peak is an amplitude and takes 20 log10, while sum / (n * ch) is a mean square and takes 10
    // log10, which puts both on one dB scale. A full-scale sine has a mean square of 0.5 and reads
    // about -3.0 dBFS rms.
    std::printf("%-12s %6.2f s  %d ch  peak %6.1f dBFS  rms %6.1f dBFS  dc %+.4f", name, clip.Length(), clip.Channels(),
                20.0 * std::log10(AudioSynth::Peak(clip)), 10.0 * std::log10(sum / double(n * ch)),
                dc / double(n * ch));
    if (loops) std::printf("  seam %.4f (largest step %.4f)", seam, step);
    std::printf("\n");
}

// Writes the clip back to back repeats times, so a loop's seam can be heard: 3 repeats contain 2
// seams. Returns the result of the save.
bool WriteClip(const std::string& dir, const AudioClip& clip, int repeats) {
    WavFile wav;
    wav.channels = clip.Channels();
    wav.sampleRate = clip.Frequency();
    const size_t count = clip.Samples() * static_cast<size_t>(clip.Channels());
    for (int r = 0; r < repeats; ++r) wav.samples.insert(wav.samples.end(), clip.Data(), clip.Data() + count);
    return wav.Save16(dir + "/" + clip.Name() + ".wav");
}

// A stretch of play: music under a traced line, a pop, colouring, clicks, the win.
bool WriteMix(const std::string& dir, const GameSounds& s) {
    Engine engine;
    AudioSystem& audio = engine.GetSystem<AudioSystem>();
    audio.SetBackend(std::make_unique<NullAudioBackend>(48000, false));
    auto mixer = AudioMixer::Create("game");
    auto music = mixer->AddGroup("Music"), effect = mixer->AddGroup("Effect");
    // Sources start silent, with playOnAwake off, so the script below decides when each one is
    // heard.
    auto make = [&](std::shared_ptr<AudioClip> clip, std::shared_ptr<AudioMixerGroup> g, bool loop) {
        auto* src = GameObject::Create("s")->AddComponent<AudioSource>();
        src->playOnAwake = false;
        src->clip = std::move(clip);
        src->outputAudioMixerGroup = std::move(g);
        src->loop = loop;
        return src;
    };
    AudioSource* m = make(s.music, music, true);
    AudioSource* line = make(s.lineDraw, effect, true);
    AudioSource* rub = make(s.colorRub, effect, true);
    // Has no clip of its own, because it plays everything through PlayOneShot.
    AudioSource* fx = make(nullptr, effect, false);
    WavFile out;
    out.sampleRate = 48000;
    std::vector<float> block(1024 * 2);
    // Renders the given time in blocks of up to 1024 frames and appends it to out. For 0.5 s that
    // is 24000 frames: 23 full blocks and a last one of 448.
    auto run = [&](double seconds) {
        for (size_t f = 0, n = static_cast<size_t>(seconds * 48000); f < n; f += 1024) {
            const size_t k = std::min<size_t>(1024, n - f);
            audio.Render(block.data(), k);
            // Copies just the k frames rendered now, since the tail of a short block still holds
            // older samples.
            out.samples.insert(out.samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(k * 2));
        }
    };
    // The music is never stopped, so it lies under the whole mix. The run lengths below add up to
    // 12 s.
    m->Play();
    run(1.0);
    line->Play();
    run(2.5);
    line->Stop();
    fx->PlayOneShot(s.pop);
    run(1.0);
    fx->PlayOneShot(s.buttonClick);
    run(0.5);
    rub->Play();
    run(1.2);
    rub->Pause();
    run(0.4);
    rub->Play();
    run(1.4);
    rub->Stop();
    fx->PlayOneShot(s.buttonClick);
    run(0.3);
    fx->PlayOneShot(s.win);
    run(3.7);
    return out.Save16(dir + "/game_mix.wav");
}

} // namespace

// Reports on the sounds and writes any requested files first, then runs the benchmarks with the
// remaining arguments.
int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::string wavDir;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        // 10 is the length of the flag's text, so wavDir gets what follows the equals sign. An
        // empty value acts as if the flag were absent, and a repeated flag keeps the last value.
        if (std::strncmp(argv[i], "--wav-dir=", 10) == 0) wavDir = argv[i] + 10;
        else rest.push_back(argv[i]);
    }
    {
        // Lives in its own block so that this set is gone before the benchmarks start.
        const GameSounds s = GameSounds::Create();
        Report("music", *s.music, true);
        Report("pop", *s.pop, false);
        Report("lineDraw", *s.lineDraw, true);
        Report("colorRub", *s.colorRub, true);
        Report("win", *s.win, false);
        Report("buttonClick", *s.buttonClick, false);
        if (!wavDir.empty()) {
            // The chain stops at the first failed write and skips the later files. Looping sounds
            // are written 2 or 3 times over, one-shots once.
            bool ok = WriteClip(wavDir, *s.music, 2) && WriteClip(wavDir, *s.pop, 1) &&
                      WriteClip(wavDir, *s.lineDraw, 3) && WriteClip(wavDir, *s.colorRub, 3) &&
                      WriteClip(wavDir, *s.win, 1) && WriteClip(wavDir, *s.buttonClick, 1) && WriteMix(wavDir, s);
            std::printf("%s WAV files in %s\n", ok ? "wrote" : "could not write all", wavDir.c_str());
        }
    }
    // The list still begins with the program name, as the benchmark library expects, but no longer
    // holds the WAV flag.
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
