/*
 * Keeps one RGB colour in step with a hue slider and a saturation/value square. A moved handle
 * comes back through the callbacks set in EnsureInitialized and ends in UpdateColor, which reads
 * both parts and reports the colour; a hue change repaints the square on the way. SetColor goes in
 * the other direction: it pushes HSV values into the parts and lets the same callbacks produce the
 * colour.
 */
#include "widgets/ColorPicker.h"
#include "widgets/HChannelSlider.h"
#include "widgets/SVChannelPicker.h"
#include <algorithm>
#include <cmath>

void ColorPicker::SetColor(eng::Color value) {
    // Assigned before the first frame, the parts would not report back yet.
    EnsureInitialized();
    const HSVColor hsv = ConvertRgbToHsv(value);
    // Setting the hue fires OnHueChanged, which has to repaint the square but not report yet, as
    // the square still holds the old saturation and value. With the flag restored, setting the
    // square makes the one report.
    shouldUpdateColor = false;
    if (hChannel) hChannel->SetNormalizedValue(static_cast<float>(hsv.H / 360.0));
    shouldUpdateColor = true;
    if (svChannel) svChannel->SetNormalizedValue({static_cast<float>(hsv.S), static_cast<float>(hsv.V)});
}

void ColorPicker::EnsureInitialized() {
    if (isInitialized) return;
    // The parts may outlive the picker: the callbacks check it is still there.
    const eng::Ref<ColorPicker> self(this);
    if (svChannel)
        svChannel->OnValueChanged = [self] {
            if (self) self->UpdateColor();
        };
    if (hChannel)
        hChannel->OnValueChanged = [self] {
            if (self) self->OnHueChanged();
        };
    // Measures the parts. Before this their half sizes are zero and SetNormalizedValue would put
    // the handles in the centre.
    if (svChannel) svChannel->Initalize();
    if (hChannel) hChannel->Initalize();
    isInitialized = true;
}

void ColorPicker::UpdateColor() {
    if (!shouldUpdateColor || !hChannel || !svChannel) return;
    const eng::Vec2 sv = svChannel->normalizedValue();
    color = ConvertHsvToRgb(static_cast<double>(hChannel->normalizedValue() * 360.0f), sv.x, sv.y, 1.0);
    if (OnColorChanged) OnColorChanged(color);
}

void ColorPicker::OnHueChanged() {
    // The square's corner takes the pure hue, at full saturation and value, whatever the current
    // colour is.
    if (svChannel && hChannel)
        svChannel->UpdateColor(
            ConvertHsvToRgb(static_cast<double>(hChannel->normalizedValue() * 360.0f), 1.0, 1.0, 1.0), true);
    UpdateColor();
}

void ColorPicker::Start() { EnsureInitialized(); }

HSVColor ColorPicker::ConvertRgbToHsv(eng::Color c) {
    // Truncation toward zero, as an integer cast does.
    return ConvertRgbToHsv(std::trunc(c.r * 255.0f), std::trunc(c.g * 255.0f), std::trunc(c.b * 255.0f));
}

HSVColor ColorPicker::ConvertRgbToHsv(double r, double g, double b) {
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    HSVColor hsv;
    hsv.V = max / 255.0;
    hsv.S = max == 0.0 ? 0.0 : delta / max;
    // Greys have no hue and a delta of zero, so they leave with H at 0 before the divisions below.
    if (hsv.S == 0.0) return hsv;
    double h;
    if (r == max) h = 60.0 * (g - b) / delta;
    else if (b == max) h = 60.0 * ((r - g) / delta + 4.0);
    else h = 60.0 * ((b - r) / delta + 2.0);
    // Reds leaning to blue come out negative: (255, 0, 128) gives 60 * -128 / 255, about -30.1,
    // which becomes 329.9.
    if (h < 0.0) h += 360.0;
    if (h >= 360.0) h -= 360.0;
    hsv.H = h;
    return hsv;
}

eng::Color ColorPicker::ConvertHsvToRgb(double h, double s, double v, double alpha) {
    double r, g, b;
    if (s == 0.0) {
        r = g = b = v;
    } else {
        // Splits the hue into sixths of the circle. For h = 210 with s and v at 1, x is 3.5, so
        // sector is 3, f and q are 0.5, p is 0, and the result is (0, 0.5, 1).
        const double x = h == 360.0 ? 0.0 : h / 60.0;
        // Kept as a double so a huge or odd hue cannot overflow an integer.
        const double sector = std::trunc(x);
        const double f = x - sector;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        if (sector == 0.0) {
            r = v, g = t, b = p;
        } else if (sector == 1.0) {
            r = q, g = v, b = p;
        } else if (sector == 2.0) {
            r = p, g = v, b = t;
        } else if (sector == 3.0) {
            r = p, g = q, b = v;
        } else if (sector == 4.0) {
            r = t, g = p, b = v;
        } else {
            // Sector 5, and also any hue outside the circle.
            r = v, g = p, b = q;
        }
    }
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(alpha)};
}
