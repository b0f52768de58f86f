#pragma once
#include "engine/core/Vec2.h"
#include <array>
#include <cstdint>

namespace eng {

class Input;

// Turns the page's touch and mouse events into the engine's touches. A browser
// touch identifier takes the lowest free finger id, so a lone touch is finger 0
// as on a phone; the mouse plays finger 0 while no finger holds it. Positions
// arrive in CSS pixels from the canvas's top-left corner and go on in drawable
// pixels (CSS size x device pixel ratio) with the origin at the bottom-left.
class WebInputMapper {
public:
    enum class Phase { Start, Move, End, Cancel };
    static constexpr int kFingers = 10;

    explicit WebInputMapper(Input& input);

    // The canvas's CSS size and its drawable size in pixels.
    void SetSizes(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight);

    // One changed touch point of a touch event.
    void Touch(Phase phase, long identifier, double cssX, double cssY);
    // Only the main (left) button drives the finger.
    void MouseDown(int button, double cssX, double cssY);
    void MouseMove(double cssX, double cssY);
    void MouseUp(int button, double cssX, double cssY);
    // Every finger on the screen and the mouse let go (the page was hidden).
    void CancelAll();

    int FingersDown() const;
    Vec2 ToPixels(double cssX, double cssY) const;
    float PixelsPerCssX() const { return scaleX; }
    float PixelsPerCssY() const { return scaleY; }
    int PixelHeight() const { return pixelHeight; }

private:
    static constexpr int64_t kFree = INT64_MIN;
    static constexpr int64_t kMouse = INT64_MIN + 1;

    int Find(int64_t key) const;
    int Claim(int64_t key);

    Input& input;
    std::array<int64_t, kFingers> slots;
    std::array<Vec2, kFingers> last{};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int pixelHeight = 1;
};

} // namespace eng
