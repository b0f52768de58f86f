#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <cstddef>
#include <functional>
#include <memory>

namespace eng {
class AudioClip;
class AudioSource;
} // namespace eng

// Makes the game's music after the first frame, kStepsPerFrame steps a frame
// (GameSounds::MusicSteps), so that start-up does not wait for it, then hands
// it to the source and starts it there (the game starts its music at
// start-up; until it is made, the source has no clip and plays nothing). The
// music is made once per process: later scenes get it at once from Made().
// Other work that can wait past the first frame (sounds not needed before the
// first stroke) is queued with Later and runs first, one piece a frame.
class MusicMaker : public eng::Component {
public:
    static constexpr int kStepsPerFrame = 2;

    eng::Ref<eng::AudioSource> source;

    // The music once made, else nullptr.
    static std::shared_ptr<eng::AudioClip> Made();
    // Runs work one piece a frame after the first frame, before the music's steps.
    static void Later(std::function<void()> work);
    static size_t LaterQueued();

    void Update() override;

private:
    bool firstFrameDone = false;
};
