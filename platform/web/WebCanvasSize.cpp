/*
 * Picks the canvas's drawable size by lowering the device pixel ratio in steps. Choose replaces
 * unusable inputs, applies the ratio cap and pixel budget, restores a floor, and applies the side
 * limit last. The order matters, since each step can override the one before.
 */
#include "platform/web/WebCanvasSize.h"
#include <algorithm>
#include <cmath>

namespace eng {

WebCanvasSize::Limits WebCanvasSize::Default() {
    Limits limits;
    limits.maxRatio = 2.0;
    limits.pixelBudget = 400000.0; // a 390 x 844 phone at ratio 1.1: see docs/web.md
    limits.maxSide = 4096.0;       // what every WebGL2 phone GPU draws into
    return limits;
}

WebCanvasSize::Size WebCanvasSize::Choose(double cssWidth, double cssHeight, double devicePixelRatio,
                                          const Limits& limits) {
    const double w = std::isfinite(cssWidth) ? std::max(cssWidth, 0.0) : 0.0;
    const double h = std::isfinite(cssHeight) ? std::max(cssHeight, 0.0) : 0.0;
    const double device = std::isfinite(devicePixelRatio) && devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    double ratio = device;
    if (limits.maxRatio > 0.0) ratio = std::min(ratio, limits.maxRatio);
    if (limits.pixelBudget > 0.0 && w * h > 0.0) ratio = std::min(ratio, std::sqrt(limits.pixelBudget / (w * h)));
    // For 1000 x 800 CSS pixels, a device ratio of 2 and a budget of 400000, the budget asks for
    // about 0.71 and this raises it to 1. A device ratio of 0.5 keeps 0.5.
    ratio = std::max(ratio, std::min(1.0, device));
    // Sides past any int (or any GPU) are not asked for.
    const double side =
        limits.maxSide > 0.0 && std::isfinite(limits.maxSide) ? std::min(limits.maxSide, 65536.0) : 65536.0;
    if (const double longest = std::max(w, h); longest * ratio > side) ratio = side / longest;
    Size size;
    size.ratio = ratio;
    size.width = static_cast<int>(std::clamp(std::round(w * ratio), 1.0, side));
    size.height = static_cast<int>(std::clamp(std::round(h * ratio), 1.0, side));
    return size;
}

} // namespace eng
