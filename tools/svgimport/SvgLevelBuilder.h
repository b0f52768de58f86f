#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/spline/SplinePoint.h"
#include "game/level/LevelFrame.h"
#include "tools/contactsheet/PictureRaster.h"
#include "tools/svgimport/SvgDocument.h"
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Turns the shapes of an SVG drawing into a level template (the JSON of
// docs/levels.md):
// - the drawing is fitted into the level frame, y turned up;
// - filled shapes become colour areas in document order (later ones on top:
//   rising `order`); a shape with several separate subpaths becomes one area
//   of several polygons; subpaths inside another are holes, which areas cannot
//   have, and are left out; rings are made clockwise;
// - shapes that stay mostly hidden under later ones, faint ones (alpha below
//   one half), tiny ones and ink (near-black fills, the drawn lines of line
//   art) are not areas;
// - the outlines are the visible edges of the areas and the stroked paths, in
//   document order, cut where something drawn later covers them and where an
//   earlier outline already runs; corners where the path turns sharply;
// - coverage points on a grid inside each area's visible part, the start
//   point at its most open spot (CoveragePlanner);
// - colours: the fill as the first colour (or the palette's), two companions;
// - groups marked "decor" give decor outlines (strokes, ink) and decor areas
//   (other fills); groups marked "decor-sprite" are drawn into a picture and
//   placed as a decor sprite.
// Per element, data-level-* attributes steer it: data-level-skip (leave out),
// data-level-order="N", data-level-colors="#a,#b,#c", data-level-inverse
// (its outlines traced backwards), data-level-role="area|outline|decor|ink".
class SvgLevelBuilder {
public:
    struct Options {
        std::string name;                           // level name; the drawing's title when empty
        std::string icon;                           // the icon path written into the level; none when empty
        std::string spritePrefix = "sprites/level"; // decor sprite image paths (relative to the level file)
        std::vector<eng::Color> palette;            // first colours of the areas in colouring order
        bool colorBound = false;
        std::vector<int> inverseOutlines; // outline indexes traced backwards
        int maxOutlines = 10;             // the shortest beyond this become decor outlines
        int maxAreas = 8;                 // the smallest beyond this are left out (their edges stay as decoration)
        float halfWidth = LevelFrame::kHalfWidth - 4.0f; // the fitted box
        float halfHeight = LevelFrame::kHalfHeight - 4.0f;
        float minAreaSize = 5.0f; // smaller areas are left out
        float spritePixelsPerUnit = 10.0f;
        std::string creditSource; // where the drawing came from
        std::string creditLicense;
    };

    struct SpriteImage {
        std::string path; // as written in the level
        std::shared_ptr<PictureRaster> picture;
    };

    struct Result {
        nlohmann::json level;
        std::vector<SpriteImage> sprites;
        std::vector<std::string> warnings;
        std::string error; // empty on success
        int outlineCount = 0, areaCount = 0, decorOutlineCount = 0, decorAreaCount = 0;
        bool ok() const { return error.empty(); }
    };

    static Result Build(const SvgDocument& doc, const Options& options);

    // Control points of a path: segment ends, tangents from the handles (none
    // for straight pieces), a corner (kind 1) where the direction turns by
    // more than kCornerDegrees (and not crowded, see kCornerSpacing), else
    // smooth with free tangents (kind 2).
    static std::vector<eng::SplinePoint> ToControlPoints(const SvgSubpath& path);
    // The samples the game's spline takes of those points (identity transform).
    static std::vector<eng::Vec2> SampleLikeSpline(const std::vector<eng::SplinePoint>& points, bool closed,
                                                   int perSegment);
    static constexpr float kCornerDegrees = 30.0f;
    // Corners closer than this along the path (with short handles) stay smooth.
    static constexpr float kCornerSpacing = 3.0f;
};
