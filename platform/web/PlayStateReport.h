#pragma once
#include "engine/core/Vec2.h"
#include <string>

namespace eng {
class Engine;
}

// What the page tells its own scripts about the play scene, as one JSON text:
// the level, the draw mode, the current outline and area, where the pencil and
// the area's remaining coverage points are, and where each control sits and
// whether a tap there would reach it. Screen positions are CSS pixels from the
// canvas's top-left corner, ready for a touch. The end-to-end test plays from
// it; nothing in the game reads it.
class PlayStateReport {
public:
    struct Page {
        float pixelsPerCssX = 1.0f;
        float pixelsPerCssY = 1.0f;
        int frame = 0;
        bool hidden = false;
        bool covered = false;     // the page's notice over the game
        bool contextLost = false; // waiting for the WebGL context
        double frameMsMean = 0.0; // time inside Engine::Frame, recent frames
        double frameMsMax = 0.0;
        double intervalMsMean = 0.0; // between animation frames
    };

    static std::string Json(eng::Engine& engine, const Page& page);

    // Drawable pixels (bottom-left origin) to CSS pixels (top-left origin).
    static eng::Vec2 ToCss(eng::Vec2 pixels, int pixelHeight, const Page& page);
};
