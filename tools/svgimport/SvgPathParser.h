#pragma once
#include "tools/svgimport/SvgSubpath.h"
#include <string>
#include <string_view>
#include <vector>

// Path data ("d") and the basic shapes as subpaths of cubic segments. Every
// command of SVG 1.1: M L H V C S Q T A Z, absolute and relative, with
// implicit repeats; quadratics become exact cubics, arcs cubics of at most a
// quarter turn each.
class SvgPathParser {
public:
    // Appends the subpaths; on malformed data keeps what came before the
    // fault (as renderers do) and says where it stopped.
    static bool Parse(std::string_view d, std::vector<SvgSubpath>& out, std::string& error);

    // The elliptical arc from p0 to p1 (SVG endpoint parameters) as cubics.
    static void AppendArc(eng::Vec2 p0, double rx, double ry, double xAxisDegrees, bool largeArc, bool sweep,
                          eng::Vec2 p1, std::vector<SvgSubpath::Segment>& out);

    static SvgSubpath Rect(float x, float y, float w, float h, float rx, float ry);
    static SvgSubpath Ellipse(float cx, float cy, float rx, float ry);
    static SvgSubpath Polyline(const std::vector<eng::Vec2>& points, bool closed);
    // "x,y x,y ..." of polyline and polygon.
    static std::vector<eng::Vec2> ParsePoints(std::string_view text);
};
