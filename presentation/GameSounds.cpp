#include "presentation/GameSounds.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSynth.h"
#include "engine/core/Random.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = GameSounds::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;

// Smooth 0..1 ramp (zero slope at both ends), cheaper than a raised cosine.
double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
size_t Frames(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }

// Stereo accumulation buffer that wraps: a note running past the end lands at
// the start, so the loop point is seamless by construction.
struct RingStereo {
    explicit RingStereo(size_t frames) : data(frames * 2, 0.0f) {}
    size_t Size() const { return data.size() / 2; }
    std::vector<float> data; // interleaved
};

// Adds g r^n sin(n w) for n in [0, length) to t. A one-step recursion is
// bound by its own latency, so this runs K interleaved chains that each step
// K samples at once (y[n] = 2 r^K cos(K w) y[n-K] - r^2K y[n-2K]): they are
// independent, so the loop vectorises, and no std::sin runs per sample.
void AddDampedSine(float* t, size_t length, double w, double r, double g) {
    constexpr int K = 8;
    const double rk = std::pow(r, K);
    const double a = 2.0 * rk * std::cos(K * w), b = rk * rk;
    double y1[K], y2[K];
    for (int j = 0; j < K; ++j) {
        const double m1 = j - K, m2 = j - 2 * K;
        y1[j] = g * std::pow(r, m1) * std::sin(m1 * w);
        y2[j] = g * std::pow(r, m2) * std::sin(m2 * w);
    }
    size_t n = 0;
    for (; n + K <= length; n += K)
        for (int j = 0; j < K; ++j) {
            const double y = a * y1[j] - b * y2[j];
            y2[j] = y1[j];
            y1[j] = y;
            t[n + static_cast<size_t>(j)] += static_cast<float>(y);
        }
    for (int j = 0; n < length; ++n, ++j) {
        const double y = a * y1[j] - b * y2[j];
        t[n] += static_cast<float>(y);
    }
}

// Adds a mono signal into the ring at `start`, panned (equal power) and scaled.
void Place(RingStereo& out, size_t start, const float* mono, size_t length, float amp, float pan, bool wrap) {
    const double angle = (static_cast<double>(pan) + 1.0) * 0.25 * 3.141592653589793;
    const float gl = static_cast<float>(std::cos(angle) * amp), gr = static_cast<float>(std::sin(angle) * amp);
    float* d = out.data.data();
    const size_t size = out.Size();
    size_t at = start % size;
    for (size_t i = 0; i < length; ++i) {
        d[2 * at] += mono[i] * gl;
        d[2 * at + 1] += mono[i] * gr;
        if (++at == size) {
            if (!wrap) return;
            at = 0;
        }
    }
}

struct Partial {
    double ratio; // of the fundamental
    double gain;
    double tau; // decay time constant, seconds
};

// A struck tone: decaying partials with a short smooth attack and a fade at
// the end of its length.
void AddTone(RingStereo& out, std::vector<float>& scratch, size_t start, double hz, float amp, float pan,
             const Partial* partials, int count, double attack, double seconds, bool wrap) {
    const size_t length = Frames(seconds);
    scratch.assign(length, 0.0f);
    for (int p = 0; p < count; ++p) {
        const double f = hz * partials[p].ratio;
        if (f >= kRate * 0.45) continue; // well below Nyquist
        AddDampedSine(scratch.data(), length, kTwoPi * f / kRate, std::exp(-1.0 / (partials[p].tau * kRate)),
                      partials[p].gain);
    }
    const size_t attackFrames = std::min(length, std::max<size_t>(1, Frames(attack)));
    for (size_t i = 0; i < attackFrames; ++i)
        scratch[i] *= static_cast<float>(Smooth(static_cast<double>(i) / static_cast<double>(attackFrames)));
    // The last 15% (at least 30 ms) fades out, so a cut-off ring ends softly.
    const size_t fade = std::min(length, std::max(Frames(0.03), length * 3 / 20));
    for (size_t i = length - fade; i < length; ++i)
        scratch[i] *= static_cast<float>(length - i) / static_cast<float>(fade + 1);
    Place(out, start, scratch.data(), length, amp, pan, wrap);
}

// A sustained chord that swells in and out slowly. Each tone's two sides are
// detuned a few cents apart, which gives width and a slow shimmer.
void AddPadChord(RingStereo& out, size_t start, const int* notes, int count, float amp, double hold, double attack,
                 double release) {
    const size_t a = Frames(attack), h = Frames(hold), r = Frames(release);
    const size_t length = h + r;
    const double detune = std::pow(2.0, 4.0 / 1200.0);
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    for (int t = 0; t < count; ++t) {
        const double w = kTwoPi * MidiHz(notes[t]) / kRate;
        AddDampedSine(left.data(), length, w / detune, 1.0, 1.0);
        AddDampedSine(right.data(), length, w * detune, 1.0, 1.0);
    }
    float* d = out.data.data();
    const size_t size = out.Size();
    size_t at = start % size;
    for (size_t i = 0; i < length; ++i) {
        double env = 1.0;
        if (i < a) env = Smooth(static_cast<double>(i) / static_cast<double>(a));
        else if (i >= h) env = 1.0 - Smooth(static_cast<double>(i - h) / static_cast<double>(r));
        d[2 * at] += static_cast<float>(left[i] * env * amp);
        d[2 * at + 1] += static_cast<float>(right[i] * env * amp);
        if (++at == size) at = 0;
    }
}

std::shared_ptr<eng::AudioClip> ToClip(const char* name, const RingStereo& buf, size_t frames, float peak) {
    auto clip = eng::AudioClip::Create(name, frames, 2, GameSounds::kSampleRate);
    clip->SetData(buf.data.data(), frames * 2, 0);
    eng::AudioSynth::NormalizePeak(*clip, peak);
    return clip;
}

std::shared_ptr<eng::AudioClip> ToMonoClip(const char* name, const std::vector<float>& data, float peak) {
    auto clip = eng::AudioClip::Create(name, data.size(), 1, GameSounds::kSampleRate);
    clip->SetData(data.data(), data.size(), 0);
    eng::AudioSynth::NormalizePeak(*clip, peak);
    return clip;
}

// RBJ biquad, direct form I.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad Make(double hz, double q, bool bandPass) {
        const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        if (bandPass) {
            f.b0 = alpha / a0;
            f.b1 = 0.0;
            f.b2 = -alpha / a0;
        } else {
            f.b0 = (1.0 - c) / 2.0 / a0;
            f.b1 = (1.0 - c) / a0;
            f.b2 = (1.0 - c) / 2.0 / a0;
        }
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Noise shaped by a band, with a slowly wandering level (one-pole smoothed
// random targets) so it reads as texture, not hiss.
std::vector<float> TexturedNoise(uint64_t seed, size_t frames, double bandHz, double q, double lowHz, double grainHz,
                                 double grainDepth) {
    eng::Random rng(seed);
    Biquad band = Biquad::Make(bandHz, q, true);
    Biquad low = Biquad::Make(lowHz, 0.707, false);
    const double smooth = 1.0 - std::exp(-kTwoPi * grainHz / kRate);
    const size_t hold = std::max<size_t>(1, static_cast<size_t>(kRate / grainHz));
    double level = 1.0, target = 1.0;
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        if (i % hold == 0) target = 1.0 - grainDepth * rng.NextFloat();
        level += (target - level) * smooth;
        const double white = rng.NextFloat() * 2.0 - 1.0;
        out[i] = static_cast<float>(low.Run(band.Run(white)) * level);
    }
    return out;
}

} // namespace

// I - vi - IV - V in C with sevenths, one bar each, 90 beats a minute:
// an eighth-note arpeggio over a soft pad and a half-note bass.
struct GameSounds::MusicSteps::State {
    static constexpr size_t kEighth = 16000; // 1/3 s
    static constexpr size_t kBar = kEighth * 8;
    static constexpr int kBars = 4;
    // Per bar: 8 plucks, the pad, 2 bass notes; then the finish.
    static constexpr int kStepsPerBar = 11;
    static constexpr int kSteps = kBars * kStepsPerBar + 1;

    RingStereo buf{kBar * kBars};
    std::vector<float> scratch;
    eng::Random rng{0x5EED0001};
    int next = 0;
    std::shared_ptr<eng::AudioClip> clip;

    void Run(int step) {
        const int chords[kBars][5] = {
            {60, 64, 67, 71, 72}, {57, 60, 64, 67, 69}, {53, 57, 60, 64, 65}, {55, 59, 62, 64, 67}};
        const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
        const Partial pluck[] = {{1.0, 1.0, 0.45}, {2.0, 0.28, 0.22}, {3.0, 0.09, 0.15}};
        const Partial bass[] = {{1.0, 1.0, 0.9}, {2.0, 0.25, 0.4}};
        if (step == kSteps - 1) {
            clip = ToClip("music", buf, buf.Size(), 0.5f);
            buf.data = {};
            return;
        }
        const int bar = step / kStepsPerBar, part = step % kStepsPerBar;
        const size_t barStart = static_cast<size_t>(bar) * kBar;
        if (part < 8) {
            const int note = chords[bar][pattern[part]] + 12;
            const float accent = part == 0 ? 1.0f : (part % 2 == 0 ? 0.82f : 0.7f);
            const float amp = accent * (0.9f + 0.1f * rng.NextFloat());
            const float pan = (part % 2 == 0 ? -0.3f : 0.3f);
            AddTone(buf, scratch, barStart + static_cast<size_t>(part) * kEighth, MidiHz(note), amp * 0.5f, pan, pluck,
                    3, 0.006, 1.4, true);
        } else if (part == 8) {
            AddPadChord(buf, barStart, chords[bar], 4, 0.05f, static_cast<double>(kBar) / kRate, 0.7, 0.9);
        } else {
            const int half = part - 9;
            AddTone(buf, scratch, barStart + static_cast<size_t>(half) * kBar / 2, MidiHz(chords[bar][0] - 12),
                    half == 0 ? 0.42f : 0.3f, 0.0f, bass, 2, 0.012, 1.3, true);
        }
    }
};

GameSounds::MusicSteps::MusicSteps() : state(std::make_unique<State>()) {}
GameSounds::MusicSteps::~MusicSteps() = default;

bool GameSounds::MusicSteps::Step() {
    if (state->next < State::kSteps) state->Run(state->next++);
    return Done();
}

bool GameSounds::MusicSteps::Done() const { return state->next >= State::kSteps; }

int GameSounds::MusicSteps::StepCount() { return State::kSteps; }

std::shared_ptr<eng::AudioClip> GameSounds::MusicSteps::Take() { return Done() ? std::move(state->clip) : nullptr; }

std::shared_ptr<eng::AudioClip> GameSounds::MakeMusic() {
    MusicSteps steps;
    while (!steps.Step()) {}
    return steps.Take();
}

std::shared_ptr<eng::AudioClip> GameSounds::MakePop() {
    // A quick upward "bloop": the pitch springs from 420 to 1150 Hz as it decays.
    const size_t n = Frames(0.22);
    std::vector<float> d(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 420.0 + 730.0 * (1.0 - std::exp(-t / 0.018));
        phase += kTwoPi * hz / kRate;
        const double attack = std::min(1.0, t / 0.002);
        const double env = attack * std::exp(-t / 0.045);
        const double tail = std::min(1.0, static_cast<double>(n - i) / Frames(0.02));
        d[i] = static_cast<float>((std::sin(phase) + 0.18 * std::sin(2.0 * phase)) * env * tail);
    }
    return ToMonoClip("pop", d, 0.7f);
}

std::shared_ptr<eng::AudioClip> GameSounds::MakeLineDraw() {
    // Graphite on paper: a high, narrow-ish band of noise with a fast grain.
    const size_t loop = Frames(1.5), fade = Frames(0.12);
    std::vector<float> d = TexturedNoise(0x5EED0002, loop + fade, 4200.0, 0.9, 9000.0, 45.0, 0.6);
    auto clip = eng::AudioSynth::MakeSeamlessLoop("lineDraw", d.data(), d.size(), 1, kSampleRate, fade);
    eng::AudioSynth::NormalizePeak(*clip, 0.35f);
    return clip;
}

std::shared_ptr<eng::AudioClip> GameSounds::MakeColorRub() {
    // A crayon rubbed back and forth: lower, softer noise swelling three
    // times a second. The strokes repeat exactly with the loop (2 s, six
    // strokes), so the crossfade joins matching phases.
    const size_t loop = Frames(2.0), fade = Frames(0.12);
    std::vector<float> d = TexturedNoise(0x5EED0003, loop + fade, 900.0, 0.7, 2500.0, 25.0, 0.35);
    for (size_t i = 0; i < d.size(); ++i) {
        const double stroke = std::fabs(std::sin(3.141592653589793 * 3.0 * static_cast<double>(i) / kRate));
        d[i] *= static_cast<float>(0.4 + 0.6 * std::sqrt(stroke));
    }
    auto clip = eng::AudioSynth::MakeSeamlessLoop("colorRub", d.data(), d.size(), 1, kSampleRate, fade);
    eng::AudioSynth::NormalizePeak(*clip, 0.35f);
    return clip;
}

std::shared_ptr<eng::AudioClip> GameSounds::MakeWin() {
    // C major rising over two octaves, bell-like, panned left to right.
    const int notes[] = {72, 76, 79, 84, 88};
    const Partial bell[] = {{1.0, 1.0, 0.42}, {2.0, 0.35, 0.25}, {3.0, 0.14, 0.16}, {4.07, 0.06, 0.1}};
    const Partial last[] = {{1.0, 1.0, 0.7}, {2.0, 0.35, 0.4}, {3.0, 0.14, 0.22}, {4.07, 0.06, 0.14}};
    const size_t n = Frames(2.2);
    RingStereo buf(n);
    std::vector<float> scratch;
    for (int i = 0; i < 5; ++i) {
        const bool final = i == 4;
        AddTone(buf, scratch, Frames(0.075 * i), MidiHz(notes[i]), final ? 1.0f : 0.8f,
                -0.5f + 0.25f * static_cast<float>(i), final ? last : bell, 4, 0.003, final ? 1.9 : 1.0, false);
    }
    return ToClip("win", buf, n, 0.7f);
}

std::shared_ptr<eng::AudioClip> GameSounds::MakeButtonClick() {
    // A tiny wooden tick: a falling 2.4 kHz blip over a breath of noise.
    const size_t n = Frames(0.045);
    std::vector<float> d(n);
    eng::Random rng(0x5EED0004);
    Biquad band = Biquad::Make(3000.0, 0.8, true);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTwoPi * (1700.0 + 700.0 * std::exp(-t / 0.006)) / kRate;
        const double attack = std::min(1.0, t / 0.0008);
        const double tone = std::sin(phase) * std::exp(-t / 0.007);
        const double noise = band.Run(rng.NextFloat() * 2.0 - 1.0) * std::exp(-t / 0.002);
        const double tail = std::min(1.0, static_cast<double>(n - i) / Frames(0.005));
        d[i] = static_cast<float>((tone + 0.6 * noise) * attack * tail);
    }
    return ToMonoClip("buttonClick", d, 0.5f);
}

GameSounds GameSounds::Create(bool withMusic, bool laterSilent) {
    GameSounds s;
    if (withMusic) s.music = MakeMusic();
    s.pop = MakePop();
    if (laterSilent) {
        // The shapes MakeLineDraw, MakeColorRub and MakeWin give (a test holds them to it).
        s.lineDraw = eng::AudioClip::Create("lineDraw", Frames(1.5), 1, kSampleRate);
        s.colorRub = eng::AudioClip::Create("colorRub", Frames(2.0), 1, kSampleRate);
        s.win = eng::AudioClip::Create("win", Frames(2.2), 2, kSampleRate);
    } else {
        s.lineDraw = MakeLineDraw();
        s.colorRub = MakeColorRub();
        s.win = MakeWin();
    }
    s.buttonClick = MakeButtonClick();
    return s;
}

bool GameSounds::FillLater(int index) const {
    std::shared_ptr<eng::AudioClip> target, made;
    switch (index) {
    case 0: target = lineDraw, made = MakeLineDraw(); break;
    case 1: target = colorRub, made = MakeColorRub(); break;
    case 2: target = win, made = MakeWin(); break;
    default: return false;
    }
    if (!target || !made || target->Samples() != made->Samples() || target->Channels() != made->Channels())
        return false;
    return target->SetData(made->Data(), made->Samples() * static_cast<size_t>(made->Channels()), 0);
}
