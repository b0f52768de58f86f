#pragma once

// The two play stages. The values are shared by the flow, touch handling and the pencil.
enum class DrawMode : int {
    Line = 0,  // outlines are traced
    Color = 1, // areas are coloured
};
