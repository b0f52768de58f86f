/*
 * Builds level documents as JSON text in memory and passes them through the real level reader, so
 * a test knows its geometry and still exercises the loading code. A Level gathers one JSON string
 * per object and, beside them, lists of ids that give the objects their roles; Json joins both
 * into one document. Catalogue reads the levels in order into a collection, and Simple makes a
 * ready layout with a chosen number of areas. Ids, names and splines are inserted without
 * escaping, so they must not contain anything that would break the JSON.
 */
#pragma once
#include "engine/core/Vec2.h"
#include "game/level/LevelCollection.h"
#include "game/level/LevelTemplateReader.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Small level files written in the tests, so each test knows its geometry.
namespace testlevels {

// Needs x0 < x1 and y0 < y1, with y up. Swapping one pair would turn the winding of RectSpline
// around and leave the grid of Coverage empty.
struct Box {
    float x0, y0, x1, y1;
    eng::Vec2 Center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// Default stream formatting keeps six significant digits, so 60 / 7 is written as 8.57143.
inline std::string Point(eng::Vec2 p) {
    std::ostringstream s;
    s << "[" << p.x << ", " << p.y << "]";
    return s.str();
}

// A closed clockwise rectangle (y up): the shape every area spline must have.
inline std::string RectSpline(const Box& b) {
    // The corners run lower left, upper left, upper right, lower right. The first is not repeated,
    // since the closed flag joins the ends.
    return "{\"closed\": true, \"points\": [" + Point({b.x0, b.y0}) + ", " + Point({b.x0, b.y1}) + ", " +
           Point({b.x1, b.y1}) + ", " + Point({b.x1, b.y0}) + "]}";
}

inline std::string LineSpline(eng::Vec2 a, eng::Vec2 b) {
    return "{\"closed\": false, \"points\": [" + Point(a) + ", " + Point(b) + "]}";
}

// Coverage points on a grid inside the box, 6 units apart; the centre for a
// box too small for the grid (an area needs at least one).
inline std::string Coverage(const Box& b) {
    std::string out;
    // Points start 3 inside the near edge and stop more than 2 before the far one. For a box from
    // -20 to 20 by -15 to 15, x takes -17 to 13 (6 values) and y takes -12 to 12 (5 values), which
    // makes 30 points.
    for (float y = b.y0 + 3.0f; y < b.y1 - 2.0f; y += 6.0f)
        for (float x = b.x0 + 3.0f; x < b.x1 - 2.0f; x += 6.0f) out += (out.empty() ? "" : ", ") + Point({x, y});
    // Reached when a side is 5 or shorter, because the first point would already be too close to
    // the far edge.
    if (out.empty()) out = Point(b.Center());
    return "[" + out + "]";
}

struct Level {
    bool useColorBound = false;
    // The lists below refer to these objects by id. The adding methods push to both, which keeps
    // them in step; the order of the calls becomes the order in the document.
    std::vector<std::string> objects;
    std::vector<std::string> outlines, areas, decorOutlines, decorSprites;

    void Outline(const std::string& id, const std::string& spline, bool inverse = false) {
        objects.push_back("{\"name\": \"" + id + "\", \"id\": \"" + id + "\", \"spline\": " + spline +
                          (inverse ? ", \"outlineConfig\": {\"inverse\": true}" : "") + "}");
        outlines.push_back(id);
    }
    // A colourable area with colours red, green, blue on offer.
    void Area(const std::string& id, const Box& b, int order = 0) {
        objects.push_back("{\"name\": \"" + id + "\", \"id\": \"" + id + "\", \"spline\": " + RectSpline(b) +
                          ", \"colorAreaPoints\": {\"order\": " + std::to_string(order) +
                          ", \"colorA\": [1, 0, 0], \"colorB\": [0, 1, 0], \"colorC\": [0, 0, 1], \"startPoint\": " +
                          Point(b.Center()) + ", \"points\": " + Coverage(b) + "}}");
        areas.push_back(id);
    }
    // Shares the list of Area but has no colorAreaPoints, so it offers no colours to pick.
    void DecorArea(const std::string& id, const Box& b) {
        objects.push_back("{\"name\": \"" + id + "\", \"id\": \"" + id + "\", \"spline\": " + RectSpline(b) + "}");
        areas.push_back(id);
    }
    void DecorOutline(const std::string& id, const std::string& spline) {
        objects.push_back("{\"name\": \"" + id + "\", \"id\": \"" + id + "\", \"spline\": " + spline + "}");
        decorOutlines.push_back(id);
    }
    void DecorSprite(const std::string& id, eng::Vec2 at) {
        objects.push_back("{\"name\": \"" + id + "\", \"id\": \"" + id + "\", \"position\": " + Point(at) +
                          ", \"spriteRenderer\": {\"sprite\": \"sprites/sparkle.png\", \"pixelsPerUnit\": 8}}");
        decorSprites.push_back(id);
    }

    static std::string List(const std::vector<std::string>& ids) {
        std::string out;
        for (const auto& id : ids) out += (out.empty() ? "\"" : ", \"") + id + "\"";
        return "[" + out + "]";
    }
    std::string Json(const std::string& name) const {
        std::string objs;
        for (const auto& o : objects) objs += (objs.empty() ? "" : ", ") + o;
        return "{\"format\": 1, \"name\": \"" + name + "\", \"useColorBound\": " + (useColorBound ? "true" : "false") +
               ", \"outlineSplines\": " + List(outlines) + ", \"colorSplines\": " + List(areas) +
               ", \"decorOutlineSplines\": " + List(decorOutlines) +
               ", \"decorSpriteRenderers\": " + List(decorSprites) + ", \"objects\": [" + objs + "]}";
    }
};

// The levels as one catalogue, in order; sprite paths resolve in content/levels.
inline std::shared_ptr<const LevelCollection> Catalogue(const std::vector<Level>& levels) {
    auto collection = std::make_shared<LevelCollection>();
    for (size_t i = 0; i < levels.size(); ++i) {
        // Names count from 1 while the index counts from 0: the third level is "test3".
        const std::string name = "test" + std::to_string(i + 1);
        LevelTemplateReader::Result r = LevelTemplateReader::ReadText(levels[i].Json(name), name + ".json",
                                                                      std::string(SB_SOURCE_DIR) + "/content/levels");
        // An ASSERT cannot be used here, as it needs a function returning void. A failed read is
        // reported and the loop goes on.
        EXPECT_TRUE(r.ok()) << r.error;
        collection->levelTemplates.push_back(r.level);
    }
    return collection;
}

// Two rectangle outlines, a decor outline and sprite, and `areas` side-by-side areas.
inline Level Simple(int areas, bool useColorBound = false) {
    Level l;
    l.useColorBound = useColorBound;
    l.Outline("outer", RectSpline({-30, -20, 30, 20}));
    l.Outline("inner", RectSpline({-10, -10, 10, 10}));
    l.DecorOutline("decor", LineSpline({-30, -25}, {30, -25}));
    l.DecorSprite("spark", {25, 25});
    // The areas split the outer rectangle's width of 60 evenly. Three areas are 20 wide each: -30
    // to -10, -10 to 10 and 10 to 30.
    const float w = 60.0f / static_cast<float>(areas);
    for (int i = 0; i < areas; ++i)
        l.Area("area" + std::to_string(i),
               {-30.0f + w * static_cast<float>(i), -20, -30.0f + w * static_cast<float>(i + 1), 20});
    return l;
}

} // namespace testlevels
