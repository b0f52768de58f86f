#pragma once
#include "engine/core/Color.h"
#include "tools/svgimport/SvgStyle.h"
#include "tools/svgimport/SvgSubpath.h"
#include <map>
#include <string>
#include <vector>

// The drawable shapes of an SVG file in document order, flattened: every
// transform applied, styles resolved (presentation attributes, <style> class,
// id and element rules, inline style; gradients as the mean of their stops),
// groups walked, <use> expanded. Hidden things (display none, visibility
// hidden, zero opacity, defs, clip paths, masks, markers) are left out;
// text and images are skipped with a warning.
class SvgDocument {
public:
    // A group marked as decoration: its id or inkscape:label starts with
    // "decor" (any case); "decor-sprite" (or "decor_sprite", "decorsprite")
    // marks one drawn as a picture.
    struct DecorGroup {
        std::string id;
        std::string label;
        bool sprite = false;
    };

    struct Shape {
        std::string id;
        std::string label; // inkscape:label
        std::string tag;
        int decorGroup = -1;              // the nearest marked ancestor (index into decorGroups), or -1
        std::vector<SvgSubpath> subpaths; // user space of the root, y down
        bool filled = false;
        eng::Color fill; // opacity folded into alpha
        bool evenOdd = false;
        bool stroked = false;
        eng::Color stroke;
        float strokeWidth = 0.0f; // in root user units
        // data-level-* attributes (without the prefix), the element's own over its groups'.
        std::map<std::string, std::string> data;
    };

    std::vector<Shape> shapes;
    std::vector<DecorGroup> decorGroups;
    std::string title;   // dc:title of the work, else <title>
    std::string creator; // dc:creator's title
    std::vector<std::string> warnings;

    // False with a message when the file cannot be read or is not SVG.
    static bool Load(const std::string& path, SvgDocument& out, std::string& error);
    static bool Parse(const std::string& text, SvgDocument& out, std::string& error);
};
