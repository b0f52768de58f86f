#pragma once

// The shaders of outlines and their dots ("OutlineReveal", "OutlineDecor",
// "Dot"), from outline/shaders.
class OutlineShaders {
public:
    // Adds them to the engine's shaders; calling again changes nothing.
    static void Register();
};
