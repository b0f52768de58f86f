#pragma once

namespace eng {

// The canvas's drawable size for its CSS size and the screen's device pixel
// ratio. Phone GPUs pay for every pixel they fill, and painting fills the
// screen many times a frame, so the ratio is capped and the total held to a
// pixel budget; the browser scales the picture up to the screen.
class WebCanvasSize {
public:
    struct Limits {
        double maxRatio = 2.0;    // drawable pixels per CSS pixel, at most
        double pixelBudget = 0.0; // drawable pixels in all, at most (0: no budget)
        // Drawable pixels a side, at most, whatever the other limits say: a
        // GPU refuses a larger drawing buffer, and a browser shrinks it silently.
        double maxSide = 8192.0;
    };
    struct Size {
        int width = 1;
        int height = 1;
        double ratio = 1.0; // drawable pixels per CSS pixel
    };

    // The page's own limits (see docs/web.md for the figures behind them).
    static Limits Default();
    // Never below one drawable pixel per CSS pixel (nor below 1x1): text and
    // lines would blur more than the fill saves; only maxSide goes below it.
    static Size Choose(double cssWidth, double cssHeight, double devicePixelRatio, const Limits& limits);
};

} // namespace eng
