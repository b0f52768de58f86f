/*
 * Plays one clip at a time on an object and its children. Both Play overloads pick a clip and hand
 * it to PlayClip, which resolves every track's path to a target and shows the first pose.
 * LateUpdate then advances the time, applies the wrap mode and has Sample write the curve values.
 * The targets list matches the clip's tracks by index.
 */
#include "engine/effects/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include <cmath>

namespace eng {

namespace {
// Frame times summed in floats fall a hair short of a clip's end.
constexpr float kEndSlack = 1e-4f;
} // namespace

bool AnimationPlayer::Play() {
    if (!clip) {
        Log::Warning("AnimationPlayer on '" + gameObject().name + "': no default clip");
        return false;
    }
    return PlayClip(clip);
}

bool AnimationPlayer::Play(std::string_view clipName) {
    // The default clip is tried first, so it wins over one of the same name in the list.
    if (clip && clip->name == clipName) return PlayClip(clip);
    for (const auto& c : clips)
        if (c && c->name == clipName) return PlayClip(c);
    Log::Warning("AnimationPlayer on '" + gameObject().name + "': no clip named '" + std::string(clipName) + "'");
    return false;
}

bool AnimationPlayer::PlayClip(const std::shared_ptr<AnimationClip>& c) {
    // Paths are resolved only when the clip changes; replaying the same clip keeps the targets
    // found earlier.
    if (current != c) {
        current = c;
        targets.clear();
        targets.reserve(c->tracks.size());
        for (const AnimationTrack& t : c->tracks) targets.emplace_back(ResolvePath(t.path));
    }
    playing = true;
    time = 0.0f;
    // Shows the first pose at once instead of waiting for the next LateUpdate.
    Sample(0.0f);
    return true;
}

// Leaves the object in its last pose; playing again starts from zero.
void AnimationPlayer::Stop() { playing = false; }

void AnimationPlayer::Start() {
    if (playAutomatically && clip) PlayClip(clip);
}

void AnimationPlayer::LateUpdate() {
    if (!playing || !current) return;
    const Time& t = GetEngine().time;
    time += (useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime) * speed;
    const float length = current->Length();
    switch (current->wrapMode) {
    case AnimationWrap::Once:
        // With a length of 1, a time of 0.99995 already counts as the end. Setting time to length
        // lets the Sample call below still write the exact final pose.
        if (time >= length - kEndSlack) {
            time = length;
            playing = false;
        }
        break;
    case AnimationWrap::Loop:
        // A length of zero would make fmod return NaN.
        if (length > 0.0f && time >= length - kEndSlack) {
            // Keeps the overshoot so loops stay in step: 1.25 in a clip of length 1 goes on at
            // 0.25.
            time = std::fmod(time, length);
            // A time just short of the end passes through fmod unchanged, so it is moved to the
            // start here.
            if (time >= length - kEndSlack) time = 0.0f;
        }
        break;
    case AnimationWrap::ClampForever:
        // playing stays true, so the final values are written again every frame.
        if (time > length) time = length;
        break;
    }
    Sample(time);
}

// Walks down one child name at a time: "a/b" finds a, then b below it. An empty path gives the
// player's own object, and a missing child ends the walk with null.
GameObject* AnimationPlayer::ResolvePath(std::string_view path) const {
    GameObject* at = &gameObject();
    while (at && !path.empty()) {
        const size_t slash = path.find('/');
        at = at->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

void AnimationPlayer::Sample(float at) {
    if (!current) return;
    // Checks both sizes, since the clip's tracks can change after the targets were resolved.
    for (size_t i = 0; i < current->tracks.size() && i < targets.size(); ++i) {
        const AnimationTrack& track = current->tracks[i];
        GameObject* target = targets[i].Get();
        // A track without a target or keys is skipped; the others still play.
        if (!target || track.curve.Empty()) continue;
        const float v = track.curve.Evaluate(at);
        Transform& tr = target->transform;
        switch (track.property) {
        case AnimatedProperty::PositionX: tr.localPosition.x = v; break;
        case AnimatedProperty::PositionY: tr.localPosition.y = v; break;
        case AnimatedProperty::PositionZ: tr.localPosition.z = v; break;
        case AnimatedProperty::ScaleX: tr.localScale.x = v; break;
        case AnimatedProperty::ScaleY: tr.localScale.y = v; break;
        case AnimatedProperty::ScaleZ: tr.localScale.z = v; break;
        case AnimatedProperty::Scale: tr.localScale = {v, v, v}; break;
        // Replaces the whole local rotation, so any tilt about x or y is lost.
        case AnimatedProperty::RotationZ: tr.localRotation = Quaternion::FromZ(v); break;
        case AnimatedProperty::Opacity:
            // Changes only the alpha and keeps the color; a target without a sprite renderer is
            // left alone.
            if (SpriteRenderer* sr = target->GetComponent<SpriteRenderer>()) sr->SetColor(sr->GetColor().WithAlpha(v));
            break;
        }
    }
}

} // namespace eng
