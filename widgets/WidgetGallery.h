#pragma once

namespace eng {
class Engine;
class Image;
class Text;
} // namespace eng

class ColorPicker;

// A small scene that shows the colour picker on its own: the
// saturation/value square, the hue slider, and beside them a swatch and a
// readout that follow the chosen colour.
class WidgetGallery {
public:
    ColorPicker* picker = nullptr;
    eng::Image* swatch = nullptr;
    eng::Text* readout = nullptr;

    // Builds the scene into the engine's current scene.
    static WidgetGallery Build(eng::Engine& engine);
};

// The scene builder for Engine::AddScene.
void BuildWidgetGallery(eng::Engine& engine);
