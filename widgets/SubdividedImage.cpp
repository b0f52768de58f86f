/*
 * Fills the rectangle with an n by n grid of equal quads, each carrying its own share of the 0 to
 * 1 texture coordinates and one common colour.
 */
#include "widgets/SubdividedImage.h"
#include <algorithm>

void SubdividedImage::OnPopulateMesh(std::vector<eng::UIVertex>& out, const eng::Rect& rect, float,
                                     eng::CanvasSystem&) {
    // At least 1 keeps the division below valid; 64 caps the mesh at 4096 quads.
    const int n = std::clamp(divisions, 1, 64);
    const float step = 1.0f / static_cast<float>(n);
    const eng::Vec2 min = rect.Min(), size = rect.Size();
    const eng::Color32 color = VertexColor();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const eng::Vec2 uv0{static_cast<float>(i) * step, static_cast<float>(j) * step};
            const eng::Vec2 uv1{static_cast<float>(i + 1) * step, static_cast<float>(j + 1) * step};
            AddQuad(out, {min.x + size.x * uv0.x, min.y + size.y * uv0.y},
                    {min.x + size.x * uv1.x, min.y + size.y * uv1.y}, uv0, uv1, color);
        }
}
