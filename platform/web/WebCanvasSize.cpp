#include "platform/web/WebCanvasSize.h"
#include <algorithm>
#include <cmath>

namespace eng {

WebCanvasSize::Limits WebCanvasSize::Default() {
    Limits limits;
    limits.maxRatio = 2.0;
    limits.pixelBudget = 400000.0; // a 390 x 844 phone at ratio 1.1: see docs/web.md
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
    ratio = std::max(ratio, std::min(1.0, device));
    Size size;
    size.ratio = ratio;
    size.width = std::max(1, static_cast<int>(std::lround(w * ratio)));
    size.height = std::max(1, static_cast<int>(std::lround(h * ratio)));
    return size;
}

} // namespace eng
