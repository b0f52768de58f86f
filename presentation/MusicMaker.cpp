/*
 * Spreads start-up work over frames: Update skips its first call, then runs one queued piece a
 * frame, and only with the queue empty advances the music. The queue, the half-made music and the
 * finished clip live in one static state, so a new component continues them.
 */
#include "presentation/MusicMaker.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "presentation/GameSounds.h"
#include <deque>

namespace {

// Shared by every scene of the process: a scene rebuilt mid-way goes on from where the last one stopped.
struct Music {
    std::unique_ptr<GameSounds::MusicSteps> steps;
    std::shared_ptr<eng::AudioClip> clip;
    std::deque<std::function<void()>> later;
};

Music& State() {
    static Music music;
    return music;
}

} // namespace

std::shared_ptr<eng::AudioClip> MusicMaker::Made() { return State().clip; }

void MusicMaker::Later(std::function<void()> work) { State().later.push_back(std::move(work)); }

size_t MusicMaker::LaterQueued() { return State().later.size(); }

void MusicMaker::Update() {
    if (!firstFrameDone) {
        firstFrameDone = true;
        return;
    }
    Music& m = State();
    if (!m.later.empty()) {
        // Taken off the queue before it runs, so the work may itself call Later.
        const std::function<void()> work = std::move(m.later.front());
        m.later.pop_front();
        if (work) work();
        return;
    }
    if (!m.clip) {
        if (!m.steps) m.steps = std::make_unique<GameSounds::MusicSteps>();
        // Stops early once Step reports the end.
        for (int i = 0; i < kStepsPerFrame && !m.steps->Step(); ++i) {}
        if (!m.steps->Done()) return;
        m.clip = m.steps->Take();
        m.steps.reset();
    }
    if (eng::AudioSource* s = source.Get()) {
        s->clip = m.clip;
        if (s->IsActiveAndEnabled()) s->Play();
    }
    // Work queued after this waits for another enabled MusicMaker.
    SetEnabled(false);
}
