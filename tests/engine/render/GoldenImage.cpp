/*
 * Checks a rendered frame against a stored picture, or replaces that picture when the environment
 * asks for it. The frame is saved first, then the sizes are compared, then the pixels, while a
 * diff picture is built alongside and written only on a mismatch.
 */
#include "GoldenImage.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string GoldenPath(const std::string& name) {
    return std::string(SB_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}
std::string OutPath(const std::string& name) { return std::string(SB_PIXEL_OUT) + "/" + name; }

// Unset, empty and "0" mean no; other values, even "false", mean yes.
bool Regenerating() {
    const char* v = std::getenv("SB_UPDATE_GOLDENS");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

::testing::AssertionResult MatchesGolden(const eng::Screenshot& frame, const std::string& name, int tolerance,
                                         double maxShare) {
    if (frame.width <= 0 || frame.height <= 0) return ::testing::AssertionFailure() << "no frame to compare";
    frame.WritePng(OutPath(name) + ".png");
    if (Regenerating()) {
        if (!frame.WritePng(GoldenPath(name)))
            return ::testing::AssertionFailure() << "cannot write golden " << GoldenPath(name);
        return ::testing::AssertionSuccess() << "golden rewritten";
    }
    eng::Screenshot golden;
    if (!golden.ReadPng(GoldenPath(name)))
        return ::testing::AssertionFailure()
               << "no golden " << GoldenPath(name) << " (make it with SB_UPDATE_GOLDENS=1 and look at it)";
    // The loop below reads both pictures at the same x and y, so their sizes must agree first.
    if (golden.width != frame.width || golden.height != frame.height)
        return ::testing::AssertionFailure()
               << "size " << frame.width << "x" << frame.height << ", golden " << golden.width << "x" << golden.height;
    // The copy supplies the right size and the alpha; the loop overwrites red, green and blue.
    eng::Screenshot diff = frame;
    int differing = 0, worst = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* a = frame.At(x, y);
            const uint8_t* b = golden.At(x, y);
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
            worst = std::max(worst, d);
            uint8_t* out = diff.rgba.data() +
                           (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4u;
            // Half the mean brightness plus 128 gives a pale backdrop for the red: black becomes
            // 128, white 765 / 6 + 128 = 255.
            const uint8_t grey = static_cast<uint8_t>((a[0] + a[1] + a[2]) / 6 + 128);
            if (d > tolerance) {
                ++differing;
                out[0] = 255, out[1] = 0, out[2] = 0;
            } else {
                out[0] = out[1] = out[2] = grey;
            }
        }
    // On a 180 x 320 frame of 57600 pixels, a limit of 0.002 lets 115 differing pixels pass and
    // fails at 116.
    const double share = static_cast<double>(differing) / (static_cast<double>(frame.width) * frame.height);
    if (share > maxShare) {
        diff.WritePng(OutPath(name) + ".diff.png");
        return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (largest channel step "
                                             << worst << "); see " << OutPath(name) << ".png and .diff.png";
    }
    return ::testing::AssertionSuccess();
}
