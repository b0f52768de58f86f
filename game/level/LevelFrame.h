#pragma once

// The box, in level units around the origin, that every level picture lies in,
// and the camera limits a play scene needs so that one fit frames any part of
// such a picture: with these, every outline, area and the whole picture is
// within one fit's travel and fits the view. The play scene's camera rig sits
// at the origin; levelcheck holds every template to this box.
struct LevelFrame {
    static constexpr float kHalfWidth = 50.0f;
    static constexpr float kHalfHeight = 60.0f;

    static constexpr float kMinOrthographicSize = 30.0f;
    static constexpr float kMaxOrthographicSize = 130.0f;
    static constexpr float kMaxHorizontalTranslate = 2.0f * kHalfWidth;
    static constexpr float kMaxVerticalTranslate = 2.0f * kHalfHeight;
};
