#pragma once

// The shaders of paintable areas ("AreaPaint", "AreaMask", "PaintStroke",
// "PaintStrokeMasked", "Pattern"), from area/shaders.
class AreaShaders {
public:
    // Adds them to the engine's shaders; calling again changes nothing.
    static void Register();
};
