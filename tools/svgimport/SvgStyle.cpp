/*
 * Works out how an element is painted from its parent's style and its own properties. Declarations
 * are first split into a map of lower-case keys; Child then copies the parent and lets each known
 * key overwrite its own field, with paints going through the colour reader. Values that cannot be
 * read mostly leave the inherited one in place. Styles have to be built from the root downwards,
 * because opacity and display combine with the parent's result.
 */
#include "tools/svgimport/SvgStyle.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Named {
    const char* name;
    unsigned rgb;
};
// Names are in lower case because ParseColor lowers its text before comparing; each number packs
// red, green and blue from the high byte down.
const Named kNamed[] = {
    {"black", 0x000000},       {"white", 0xffffff},      {"red", 0xff0000},         {"green", 0x008000},
    {"blue", 0x0000ff},        {"yellow", 0xffff00},     {"orange", 0xffa500},      {"purple", 0x800080},
    {"gray", 0x808080},        {"grey", 0x808080},       {"silver", 0xc0c0c0},      {"maroon", 0x800000},
    {"olive", 0x808000},       {"lime", 0x00ff00},       {"aqua", 0x00ffff},        {"cyan", 0x00ffff},
    {"teal", 0x008080},        {"navy", 0x000080},       {"fuchsia", 0xff00ff},     {"magenta", 0xff00ff},
    {"brown", 0xa52a2a},       {"pink", 0xffc0cb},       {"gold", 0xffd700},        {"beige", 0xf5f5dc},
    {"tan", 0xd2b48c},         {"khaki", 0xf0e68c},      {"salmon", 0xfa8072},      {"coral", 0xff7f50},
    {"tomato", 0xff6347},      {"crimson", 0xdc143c},    {"darkred", 0x8b0000},     {"darkgreen", 0x006400},
    {"darkblue", 0x00008b},    {"lightblue", 0xadd8e6},  {"lightgreen", 0x90ee90},  {"lightgray", 0xd3d3d3},
    {"lightgrey", 0xd3d3d3},   {"darkgray", 0xa9a9a9},   {"darkgrey", 0xa9a9a9},    {"skyblue", 0x87ceeb},
    {"violet", 0xee82ee},      {"indigo", 0x4b0082},     {"chocolate", 0xd2691e},   {"sienna", 0xa0522d},
    {"wheat", 0xf5deb3},       {"ivory", 0xfffff0},      {"forestgreen", 0x228b22}, {"seagreen", 0x2e8b57},
    {"steelblue", 0x4682b4},   {"royalblue", 0x4169e1},  {"orchid", 0xda70d6},      {"plum", 0xdda0dd},
    {"peru", 0xcd853f},        {"goldenrod", 0xdaa520},  {"yellowgreen", 0x9acd32}, {"darkorange", 0xff8c00},
    {"hotpink", 0xff69b4},     {"lavender", 0xe6e6fa},   {"turquoise", 0x40e0d0},   {"firebrick", 0xb22222},
    {"saddlebrown", 0x8b4513}, {"whitesmoke", 0xf5f5f5},
};

// Takes a plain number or a percentage and clamps it: "50%" gives 0.5 and "2" gives 1. Text that
// does not start with a number gives the fallback.
float Opacity(const std::string& v, float fallback) {
    char* end = nullptr;
    const float f = std::strtof(v.c_str(), &end);
    if (end == v.c_str()) return fallback;
    return std::clamp(*end == '%' ? f / 100.0f : f, 0.0f, 1.0f);
}

// Paint, colour and url arrive holding the inherited values, and a value that is not understood
// leaves all three alone.
void ApplyPaint(const std::string& v, SvgStyle::Paint& paint, eng::Color& color, std::string& url) {
    const std::string t = Lower(Trim(v));
    if (t == "none") {
        paint = SvgStyle::Paint::None;
    } else if (t.rfind("url(", 0) == 0) {
        // Positions found in the lowered text are used on the trimmed original, which has the same
        // length, so the id keeps its case: "url(#Grad1) red" gives the id "Grad1" and the colour
        // red.
        const size_t hash = t.find('#'), close = t.find(')');
        paint = SvgStyle::Paint::Url;
        url = hash != std::string::npos && close != std::string::npos && close > hash
                  ? Trim(v).substr(hash + 1, close - hash - 1)
                  : "";
        // A fallback colour after the url is used when the reference is missing.
        eng::Color c;
        if (close != std::string::npos && SvgStyle::ParseColor(Trim(t.substr(close + 1)), c)) color = c;
    } else if (t == "inherit" || t == "currentcolor") {
        // kept as inherited
    } else {
        eng::Color c;
        if (SvgStyle::ParseColor(t, c)) {
            paint = SvgStyle::Paint::Color;
            color = c;
        }
    }
}

} // namespace

bool SvgStyle::ParseColor(std::string_view text, eng::Color& out) {
    const std::string t = Lower(Trim(text));
    if (t.size() == 4 && t[0] == '#') {
        int v[3];
        for (int i = 0; i < 3; ++i)
            if ((v[i] = Hex(t[static_cast<size_t>(i) + 1])) < 0) return false;
        // One digit stands for the same digit twice, which is a factor of 17: 8 becomes 136, or
        // 0x88, and f becomes 255.
        out = {v[0] * 17 / 255.0f, v[1] * 17 / 255.0f, v[2] * 17 / 255.0f, 1};
        return true;
    }
    if (t.size() == 7 && t[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = Hex(t[static_cast<size_t>(i) + 1])) < 0) return false;
        out = {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f, 1};
        return true;
    }
    if (t.rfind("rgb(", 0) == 0 && t.back() == ')') {
        float c[3];
        size_t i = 4;
        for (int k = 0; k < 3; ++k) {
            while (i < t.size() && (std::isspace(static_cast<unsigned char>(t[i])) || t[i] == ',')) ++i;
            const char* begin = t.c_str() + i;
            char* end = nullptr;
            const float v = std::strtof(begin, &end);
            if (end == begin) return false;
            i += static_cast<size_t>(end - begin);
            // The percent sign is looked for on each channel separately, so 50% gives 0.5 and 51
            // gives 0.2; values outside the range are clamped.
            const bool pct = i < t.size() && t[i] == '%';
            if (pct) ++i;
            c[k] = std::clamp(pct ? v / 100.0f : v / 255.0f, 0.0f, 1.0f);
        }
        out = {c[0], c[1], c[2], 1};
        return true;
    }
    for (const Named& n : kNamed)
        if (t == n.name) {
            out = {((n.rgb >> 16) & 255) / 255.0f, ((n.rgb >> 8) & 255) / 255.0f, (n.rgb & 255) / 255.0f, 1};
            return true;
        }
    return false;
}

// Pieces without a colon or with an empty key are skipped. Entries already in the map are
// overwritten, so a caller that merges several sources must add the strongest last.
void SvgStyle::ParseDeclarations(std::string_view text, std::map<std::string, std::string>& out) {
    size_t i = 0;
    while (i < text.size()) {
        size_t semi = text.find(';', i);
        if (semi == std::string_view::npos) semi = text.size();
        const std::string_view decl = text.substr(i, semi - i);
        // Only the first colon divides the piece; later ones stay in the value.
        const size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            const std::string key = Lower(Trim(decl.substr(0, colon)));
            std::string value = Trim(decl.substr(colon + 1));
            // The mark is cut off so the value can be read, but it gives no priority: a later
            // declaration of the same key still wins.
            if (const size_t bang = value.find("!important"); bang != std::string::npos)
                value = Trim(value.substr(0, bang));
            if (!key.empty()) out[key] = value;
        }
        i = semi + 1;
    }
}

SvgStyle SvgStyle::Child(const std::map<std::string, std::string>& p) const {
    SvgStyle s = *this;
    // Not inherited: each element starts from full opacity and shown.
    s.display = display;
    // The map runs in key order, not in source order. That is harmless because each key writes
    // fields no other key touches. Opacity multiplies the parent's value, so 0.5 inside 0.5 gives
    // 0.25, and display can only be switched off: a child cannot bring back what its parent
    // removed.
    for (const auto& [key, value] : p) {
        if (key == "fill") ApplyPaint(value, s.fill, s.fillColor, s.fillUrl);
        else if (key == "stroke") ApplyPaint(value, s.stroke, s.strokeColor, s.strokeUrl);
        else if (key == "stroke-width") {
            char* end = nullptr;
            // Reading stops after the number, so "2px" gives 2. Negative or unreadable widths keep
            // the inherited one.
            const float w = std::strtof(value.c_str(), &end);
            // 1e400 reads as infinity: no width.
            if (end != value.c_str() && w >= 0 && std::isfinite(w) && w <= 1e30f) s.strokeWidth = w;
        } else if (key == "fill-rule") s.evenOdd = Lower(Trim(value)) == "evenodd";
        else if (key == "fill-opacity") s.fillOpacity = Opacity(value, s.fillOpacity);
        else if (key == "stroke-opacity") s.strokeOpacity = Opacity(value, s.strokeOpacity);
        else if (key == "opacity") s.opacity = opacity * Opacity(value, 1.0f);
        else if (key == "visibility") {
            const std::string v = Lower(Trim(value));
            // Unlike display, this can be turned on again inside a hidden parent; other words keep
            // the inherited state.
            if (v == "visible") s.visible = true;
            else if (v == "hidden" || v == "collapse") s.visible = false;
        } else if (key == "display") s.display = display && Lower(Trim(value)) != "none";
    }
    return s;
}
