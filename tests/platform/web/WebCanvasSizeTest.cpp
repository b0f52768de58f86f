/*
 * Runs WebCanvasSize::Choose over a table of page sizes, device pixel ratios and limits, and
 * checks the drawable size that comes back. The rows cover the ratio cap, the pixel budget, the
 * longest side and input that is not a usable number. Choose gets all its input as arguments, so
 * the rows can stand in any order.
 */
#include "platform/web/WebCanvasSize.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

using eng::WebCanvasSize;

TEST(WebCanvasSizeTest, RatioCappedAndPixelsHeldToTheBudget) {
    const WebCanvasSize::Limits capped{2.0, 0.0};
    const WebCanvasSize::Limits budget{2.0, 600000.0};
    const WebCanvasSize::Limits none{0.0, 0.0};
    struct Case {
        const char* name;
        double w, h, dpr;
        WebCanvasSize::Limits limits;
        int width, height;
    };
    // A limit of 0 is switched off. Under the budget, 390x844 at ratio 3 gets sqrt(600000 /
    // 329160) = 1.35, which rounds to 527x1140. An oversized side scales both sides, so 5120x2880
    // held to 4096 becomes 4096x2304.
    const Case cases[] = {
        {"ratio 1 is kept", 390, 844, 1.0, budget, 390, 844},
        {"ratio 3 capped at 2", 390, 844, 3.0, capped, 780, 1688},
        {"no limits: the device's pixels", 390, 844, 3.0, none, 1170, 2532},
        {"the budget holds a ratio 3 phone", 390, 844, 3.0, budget, 527, 1140},
        {"the budget holds a ratio 2 phone", 390, 844, 2.0, budget, 527, 1140},
        {"a small window stays at its ratio", 300, 400, 2.0, budget, 600, 800},
        {"never below one pixel per CSS pixel", 1600, 1000, 2.0, budget, 1600, 1000},
        {"a fractional ratio below 1 is kept", 400, 400, 0.5, budget, 200, 200},
        {"an empty canvas is 1x1", 0, 0, 2.0, budget, 1, 1},
        {"a bad ratio counts as 1", 390, 844, -1.0, budget, 390, 844},
        {"a NaN ratio counts as 1", 390, 844, std::nan(""), budget, 390, 844},
        {"an infinite ratio counts as 1", 390, 844, HUGE_VAL, capped, 390, 844},
        {"a fractional phone ratio", 412, 915, 2.625, capped, 824, 1830},
        {"NaN sides are an empty canvas", std::nan(""), std::nan(""), 2.0, budget, 1, 1},
        {"negative sides are an empty canvas", -390, -844, 2.0, budget, 1, 1},
        {"a zero-width canvas", 0, 844, 2.0, budget, 1, 1688},
        {"a huge canvas is held to the largest side", 1e6, 5e5, 1.0, budget, 8192, 4096},
        {"a canvas past any int", 1e12, 1e12, 3.0, none, 8192, 8192},
        {"infinite sides are an empty canvas", HUGE_VAL, HUGE_VAL, 2.0, budget, 1, 1},
        {"the page's own side limit", 5120, 2880, 1.0, WebCanvasSize::Default(), 4096, 2304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WebCanvasSize::Size s = WebCanvasSize::Choose(c.w, c.h, c.dpr, c.limits);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        // The budget never pushes the ratio below 1: 1600x1000 keeps its 1.6 million pixels, so
        // only larger ratios are held to it.
        if (c.limits.pixelBudget > 0.0 && s.ratio > 1.0) {
            // Rounding each side can overshoot a little: 527 * 1140 is 600780, hence the 1% slack.
            EXPECT_LE(static_cast<double>(s.width) * s.height, c.limits.pixelBudget * 1.01);
        }
    }
}

} // namespace
