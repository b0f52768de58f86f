#pragma once
#include "engine/core/Color.h"

// Colours offered beside an area's own: two companions that sit well next to
// it (an analogous hue and a lighter or darker tone of the same hue), and
// friendly fills for drawings that come without colour.
class Palette {
public:
    struct Hsv {
        float h = 0, s = 0, v = 0; // h in degrees 0..360, s and v 0..1
    };
    static Hsv ToHsv(eng::Color c);
    static eng::Color FromHsv(Hsv hsv, float alpha = 1.0f);

    // Greys and near-whites: nothing in them to build companions from.
    static bool IsNeutral(eng::Color c);
    // Dark enough to read as ink in line art.
    static bool IsInk(eng::Color c);
    static void Companions(eng::Color base, eng::Color& b, eng::Color& c);
    // The k-th of a cycle of cheerful fills, for uncoloured drawings.
    static eng::Color Cheerful(int k);
};
