#pragma once
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <functional>
#include <memory>
#include <vector>

namespace eng {
class AnimationPlayer;
class ParticleSystem;
class Sprite;
class SpriteRenderer;
} // namespace eng

// The praise effect: a word picture that pops up where an outline was finished
// (with fireworks and a trail) or an area was filled. The pictures are shown
// in turn, one per Play, for as long as the effect lives.
class CoolEffect : public eng::Component {
public:
    static constexpr float kMinTurn = -30.0f; // degrees about z
    static constexpr float kMaxTurn = 50.0f;

    eng::Ref<eng::AnimationPlayer> animation;  // plays its default clip
    eng::Ref<eng::ParticleSystem> pfxFirework; // outlines only
    eng::Ref<eng::ParticleSystem> pfxWordTail; // outlines only
    eng::Ref<eng::SpriteRenderer> wordRenderer;
    std::vector<std::shared_ptr<eng::Sprite>> coolWorldSprites;
    int currentWordIndex = 0;
    // Pictures made on demand, so start-up does not wait for them: picture i
    // of pictureCount is makePicture(i), appended to coolWorldSprites one a
    // frame after the effect's first frame; a Play makes any still missing.
    std::function<std::shared_ptr<eng::Sprite>(size_t)> makePicture;
    size_t pictureCount = 0;

    // position in the effect's parent frame. With no pictures the word is
    // cleared and the rest plays as usual.
    void Play(eng::Vec3 position, bool useForLine);
    void Update() override;

private:
    bool MakeNextPicture();
    bool firstFrameSeen = false;
};
