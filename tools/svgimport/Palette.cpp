/*
 * Converts colours between RGB and hue, saturation and value, and uses that form to find two
 * partners for a base colour. Companions takes the base apart with ToHsv, moves its hue or its
 * brightness, and rebuilds with FromHsv, which wraps the hue and clamps the rest, so the shifts
 * need no range checks of their own.
 */
#include "tools/svgimport/Palette.h"
#include <algorithm>
#include <cmath>

Palette::Hsv Palette::ToHsv(eng::Color c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    Hsv o;
    o.v = mx;
    o.s = mx > 0.0f ? d / mx : 0.0f;
    // A grey has no hue: it stays 0, and the divisions by d below are avoided.
    if (d <= 0.0f) return o;
    if (mx == c.r) o.h = 60.0f * std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g) o.h = 60.0f * ((c.b - c.r) / d + 2.0f);
    else o.h = 60.0f * ((c.r - c.g) / d + 4.0f);
    // Reds leaning to blue come out negative: (g - b) / d = -0.5 gives -30, stored as 330.
    if (o.h < 0.0f) o.h += 360.0f;
    return o;
}

eng::Color Palette::FromHsv(Hsv x, float alpha) {
    // The inner fmod keeps the sign, so 360 is added and wrapped again: -25 becomes 335.
    const float h = std::fmod(std::fmod(x.h, 360.0f) + 360.0f, 360.0f);
    const float s = std::clamp(x.s, 0.0f, 1.0f), v = std::clamp(x.v, 0.0f, 1.0f);
    const float c = v * s, hp = h / 60.0f, xx = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f)), m = v - c;
    float r = 0, g = 0, b = 0;
    if (hp < 1) {
        r = c;
        g = xx;
    } else if (hp < 2) {
        r = xx;
        g = c;
    } else if (hp < 3) {
        g = c;
        b = xx;
    } else if (hp < 4) {
        g = xx;
        b = c;
    } else if (hp < 5) {
        r = xx;
        b = c;
    } else {
        r = c;
        b = xx;
    }
    return {r + m, g + m, b + m, alpha};
}

bool Palette::IsNeutral(eng::Color c) { return ToHsv(c).s < 0.12f; }

bool Palette::IsInk(eng::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.2f; }

void Palette::Companions(eng::Color base, eng::Color& b, eng::Color& c) {
    Hsv h = ToHsv(base);
    // Same limit as IsNeutral. A grey's hue of 0 would read as red if it were rotated.
    if (h.s < 0.12f) {
        // Greys: two soft colours so the choice is still a choice.
        b = FromHsv({h.v > 0.5f ? 45.0f : 210.0f, 0.45f, h.v > 0.5f ? 0.98f : 0.55f});
        c = FromHsv({h.v > 0.5f ? 200.0f : 20.0f, 0.40f, h.v > 0.5f ? 0.95f : 0.50f});
        return;
    }
    // An analogous hue a little way round the wheel, kept lively.
    Hsv hb = h;
    // Hues from 60 up to 180 turn back, the others forward: 100 gives 65, and 340 gives 375, which
    // FromHsv wraps to 15.
    hb.h += h.h >= 60.0f && h.h < 180.0f ? -35.0f : 35.0f;
    hb.s = std::clamp(h.s * 1.05f, 0.35f, 0.95f);
    hb.v = std::clamp(h.v, 0.45f, 0.98f);
    // The same hue lighter when dark, deeper when light.
    Hsv hc = h;
    if (h.v > 0.6f) {
        hc.v = h.v * 0.72f;
        hc.s = std::clamp(h.s * 1.1f, 0.3f, 1.0f);
    } else {
        hc.v = std::min(1.0f, h.v + 0.35f);
        hc.s = h.s * 0.75f;
    }
    b = FromHsv(hb, base.a);
    c = FromHsv(hc, base.a);
}

eng::Color Palette::Cheerful(int k) {
    static const unsigned kColors[] = {0xff7675, 0xfdcb6e, 0x74b9ff, 0x55efc4, 0xa29bfe, 0xfab1a0,
                                       0x81ecec, 0xffeaa7, 0xe17055, 0x00b894, 0x6c5ce7, 0xfd79a8};
    // The index wraps at the table's length, so 13 picks entry 1; a negative k picks as its
    // absolute value does.
    const unsigned v = kColors[static_cast<unsigned>(k < 0 ? -k : k) % (sizeof kColors / sizeof kColors[0])];
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
}
