#pragma once
#include "engine/ui/Image.h"

// A plain image built as a grid of quads instead of one, so colours given
// per vertex (a mesh modifier's shading) blend smoothly instead of along the
// one quad's diagonal. Sprites and aspect are ignored: it fills its rectangle.
class SubdividedImage : public eng::Image {
public:
    int divisions = 8; // quads along each side

protected:
    void OnPopulateMesh(std::vector<eng::UIVertex>& out, const eng::Rect& rect, float canvasScale,
                        eng::CanvasSystem& system) override;
};
