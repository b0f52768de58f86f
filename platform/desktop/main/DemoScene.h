#pragma once

namespace eng {
class Engine;
}

// A scene built from the outline strokes and colour areas: a stroke being
// traced with its dots and guide, a colour area painted inside its mask under
// a pulsing pattern, and a filled area.
class DemoScene {
public:
    static void Build(eng::Engine& engine);
};
