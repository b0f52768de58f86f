/*
 * Table-driven checks of colour arithmetic on plain values, with no engine started. RGB goes to
 * HSV either as a Color, which is cut to whole bytes, or as three numbers on the 0..255 scale,
 * which are not; HSV goes back to RGB with a separate alpha. Hue is in degrees, saturation and
 * value are fractions of 1. A round trip ties the two directions together, and the remaining tests
 * cover the text form and the hue as a fraction of a turn.
 */
#include "widgets/ColorPicker.h"
#include "widgets/HSVColor.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>

using eng::Color;

namespace {

struct RgbToHsvCase {
    const char* what;
    Color rgb;
    double h, s, v;
};

// Conversions from a colour go through 0..255 quantisation first.
TEST(ColorConversion, RgbToHsvQuantisesAndPicksTheSectorFormula) {
    const RgbToHsvCase cases[] = {
        {"red", {1, 0, 0, 1}, 0.0, 1.0, 1.0},
        {"yellow (red and green tie, red formula)", {1, 1, 0, 1}, 60.0, 1.0, 1.0},
        {"green", {0, 1, 0, 1}, 120.0, 1.0, 1.0},
        {"cyan (green and blue tie, blue formula)", {0, 1, 1, 1}, 180.0, 1.0, 1.0},
        {"blue", {0, 0, 1, 1}, 240.0, 1.0, 1.0},
        {"magenta (red formula wraps from -60)", {1, 0, 1, 1}, 300.0, 1.0, 1.0},
        {"grey 0.5 truncates to 127", {0.5f, 0.5f, 0.5f, 1}, 0.0, 0.0, 127.0 / 255.0},
        {"black", {0, 0, 0, 1}, 0.0, 0.0, 0.0},
        {"white", {1, 1, 1, 1}, 0.0, 0.0, 1.0},
        {"alpha is ignored", {0, 0, 1, 0.5f}, 240.0, 1.0, 1.0},
        // 0.999 * 255 = 254.745 truncates to 254, not 255.
        {"truncation, not rounding", {0.999f, 0, 0, 1}, 0.0, 1.0, 254.0 / 255.0},
        // (255, 0, 1): red formula gives -60/255 degrees, brought up by 360.
        {"red with a trace of blue", {1, 0, 1.0f / 255.0f + 1e-4f, 1}, 360.0 - 60.0 / 255.0, 1.0, 1.0},
        // (128, 64, 0): 60 * 64 / 128.
        {"orange", {128.0f / 255.0f, 64.0f / 255.0f, 0, 1}, 30.0, 1.0, 128.0 / 255.0},
        // (51, 102, 153): blue max, 60 * ((51 - 102) / 102 + 4).
        {"steel blue", {0.2f, 0.4f, 0.6f, 1}, 210.0, 102.0 / 153.0, 153.0 / 255.0},
    };
    for (const RgbToHsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        const HSVColor hsv = ColorPicker::ConvertRgbToHsv(c.rgb);
        EXPECT_NEAR(hsv.H, c.h, 1e-9);
        EXPECT_NEAR(hsv.S, c.s, 1e-12);
        EXPECT_NEAR(hsv.V, c.v, 1e-12);
        // Hue 360 is excluded because it is the same colour as 0: magenta comes out as -60 and is
        // lifted to 300, while red stays at 0.
        EXPECT_GE(hsv.H, 0.0);
        EXPECT_LT(hsv.H, 360.0);
    }
}

TEST(ColorConversion, RgbToHsvOfThreeNumbersTakesChannelsAsGiven) {
    // No quantisation here: fractional channel values keep their fraction.
    const HSVColor hsv = ColorPicker::ConvertRgbToHsv(127.5, 127.5, 0.0);
    // 60 * 127.5 / 127.5 = 60, and the value is 127.5 / 255 = 0.5; cut to bytes it would be 127 /
    // 255, about 0.498.
    EXPECT_DOUBLE_EQ(hsv.H, 60.0);
    EXPECT_DOUBLE_EQ(hsv.S, 1.0);
    EXPECT_DOUBLE_EQ(hsv.V, 0.5);
    // Red exactly equal to green and blue above both: blue formula.
    const HSVColor bluish = ColorPicker::ConvertRgbToHsv(100.0, 100.0, 200.0);
    // 60 * ((100 - 100) / 100 + 4) = 240, and the saturation is (200 - 100) / 200 = 0.5.
    EXPECT_DOUBLE_EQ(bluish.H, 240.0);
    EXPECT_DOUBLE_EQ(bluish.S, 0.5);
}

struct HsvToRgbCase {
    const char* what;
    double h, s, v, alpha;
    Color rgb;
};

TEST(ColorConversion, HsvToRgbFollowsTheSectors) {
    // With f the fraction of h / 60, the channels are picked from v, p = v(1 - s), q = v(1 - s *
    // f) and t = v(1 - s(1 - f)). Hue 30, s 0.5, v 0.8: f = 0.5, p = 0.4, t = 0.6, so sector 0
    // gives (v, t, p) = (0.8, 0.6, 0.4).
    const HsvToRgbCase cases[] = {
        {"sector 0 at its start", 0, 1, 1, 1, {1, 0, 0, 1}},
        {"sector 0 half-way: t rises", 30, 1, 1, 1, {1, 0.5f, 0, 1}},
        {"sector 1: q falls", 90, 1, 1, 1, {0.5f, 1, 0, 1}},
        {"sector 2", 150, 1, 1, 1, {0, 1, 0.5f, 1}},
        {"sector 3", 210, 1, 1, 1, {0, 0.5f, 1, 1}},
        {"sector 4", 270, 1, 1, 1, {0.5f, 0, 1, 1}},
        {"sector 5", 330, 1, 1, 1, {1, 0, 0.5f, 1}},
        {"h = 360 is h = 0", 360, 1, 1, 1, {1, 0, 0, 1}},
        {"just below 360 stays in sector 5", 359.999999, 1, 1, 1, {1, 0, 1.6666667e-8f, 1}},
        // x = 9, sector 9: last branch (v, p, q) with f = 0, so q = v.
        {"hue 540 falls into the last branch", 540, 1, 1, 1, {1, 0, 1, 1}},
        {"zero saturation is grey whatever the hue", 200, 0, 0.25, 1, {0.25f, 0.25f, 0.25f, 1}},
        {"p, q and t scale with value and saturation", 30, 0.5, 0.8, 1, {0.8f, 0.6f, 0.4f, 1}},
        {"alpha passes through", 120, 1, 1, 0.3, {0, 1, 0, 0.3f}},
    };
    for (const HsvToRgbCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Color rgb = ColorPicker::ConvertHsvToRgb(c.h, c.s, c.v, c.alpha);
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-6f);
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-6f);
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-6f);
        EXPECT_FLOAT_EQ(rgb.a, c.rgb.a);
    }
}

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so the sector has
// to be found without relying on such a cast. Red alone is checked: it is v itself in the last
// branch, while blue is q and depends on the fraction of the hue.
TEST(ColorConversion, HsvToRgbSurvivesHuesNoIntegerCanHold) {
    for (const double h : {1e300, -1e300, std::nan("")}) {
        const Color rgb = ColorPicker::ConvertHsvToRgb(h, 1.0, 1.0, 1.0);
        EXPECT_FLOAT_EQ(rgb.r, 1.0f) << h; // the last branch starts with v
    }
}

TEST(ColorConversion, EveryQuantisedColourComesBackToItsBytes) {
    // Round trip over a grid of byte colours: HSV and back lands on the same bytes.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 17)
            for (int b = 0; b <= 255; b += 51) {
                // The steps 15, 17 and 51 divide 255, so both ends of each channel are on the grid
                // of 18 * 16 * 6 = 1728 colours. Three arguments select the form that skips the
                // byte cut.
                const HSVColor hsv = ColorPicker::ConvertRgbToHsv(r, g, b);
                const Color back = ColorPicker::ConvertHsvToRgb(hsv.H, hsv.S, hsv.V, 1.0);
                ASSERT_NEAR(back.r * 255.0f, static_cast<float>(r), 1e-3f) << r << "," << g << "," << b;
                ASSERT_NEAR(back.g * 255.0f, static_cast<float>(g), 1e-3f) << r << "," << g << "," << b;
                ASSERT_NEAR(back.b * 255.0f, static_cast<float>(b), 1e-3f) << r << "," << g << "," << b;
            }
}

struct TextCase {
    HSVColor hsv;
    const char* text;
};

TEST(HSVColorText, WritesTwoDecimalsEach) {
    const TextCase cases[] = {
        {{120.0, 1.0, 0.5}, "{120.00,1.00,0.50}"},       {{0.0, 0.0, 0.0}, "{0.00,0.00,0.00}"},
        {{359.999, 0.004, 0.996}, "{360.00,0.00,1.00}"}, {{210.0, 102.0 / 153.0, 0.6}, "{210.00,0.67,0.60}"},
        {{-1.5, 2.0, 10.25}, "{-1.50,2.00,10.25}"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.hsv.ToString(), c.text);
}

TEST(HSVColorText, FormatsIntoABufferAndCutsShortToFit) {
    const HSVColor hsv(120.0, 1.0, 0.5);
    char buffer[32];
    // 18 counts the characters without the closing zero, whatever the buffer size. Eight bytes
    // hold seven characters plus the zero.
    EXPECT_EQ(hsv.Format(buffer, sizeof buffer), 18u);
    EXPECT_STREQ(buffer, "{120.00,1.00,0.50}");
    char tiny[8];
    EXPECT_EQ(hsv.Format(tiny, sizeof tiny), 18u) << "the whole length, as snprintf reports it";
    EXPECT_STREQ(tiny, "{120.00") << "the separators are fixed in the part that fits too";
    // Longer than any small buffer: the text form still comes out whole.
    const std::string huge = HSVColor(1e70, 0.0, 0.0).ToString();
    // 1e70 has 71 digits before the point, which makes 86 characters. Its nearest double is not an
    // exact power of ten, so just the leading digits and the 14-character tail are compared.
    EXPECT_GT(huge.size(), 80u);
    EXPECT_EQ(huge.rfind("{1000000000", 0), 0u);
    EXPECT_EQ(huge.substr(huge.size() - 14), ".00,0.00,0.00}");
}

TEST(HSVColorText, NormalisedAccessorsScaleTheHueOnly) {
    HSVColor hsv(240.0, 0.25, 0.75);
    EXPECT_FLOAT_EQ(hsv.normalizedH(), 240.0f / 360.0f);
    EXPECT_FLOAT_EQ(hsv.normalizedS(), 0.25f);
    EXPECT_FLOAT_EQ(hsv.normalizedV(), 0.75f);
    hsv.SetNormalizedH(0.5f);
    hsv.SetNormalizedS(0.125f);
    hsv.SetNormalizedV(1.0f);
    // 0.5 * 360 = 180. The inputs 0.5, 0.125 and 1 are exact in float, so widening them to double
    // adds no error to these comparisons.
    EXPECT_DOUBLE_EQ(hsv.H, 180.0);
    EXPECT_DOUBLE_EQ(hsv.S, 0.125);
    EXPECT_DOUBLE_EQ(hsv.V, 1.0);
}

} // namespace
