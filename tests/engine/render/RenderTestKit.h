#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class MeshRenderer;
}

// Geometry for the render tests, built straight from the render model.
namespace kit {

// An axis-aligned quad with texture coordinates uv0..uv1 and a vertex colour.
std::shared_ptr<eng::Mesh> Quad(eng::Vec2 center, eng::Vec2 size, eng::Color color = eng::Color::White(),
                                eng::Vec2 uv0 = {0, 0}, eng::Vec2 uv1 = {1, 1});
// A star-shaped polygon fanned from its centroid; texture coordinates map its
// bounding box onto 0..1 (as a colour area's do).
std::shared_ptr<eng::Mesh> Polygon(const std::vector<eng::Vec2>& ring);
// A wobbly ring of n points round a centre.
std::vector<eng::Vec2> Blob(eng::Vec2 center, float radius, float wobble, int lobes, int n = 48);
// Bounding box of points: (center, size).
std::pair<eng::Vec2, eng::Vec2> Bounds(const std::vector<eng::Vec2>& points);

// A paint piece from p1 to p2 at half-width w: a square cap behind p1, the
// body, a square cap past p2 (8 vertices, u 0 / 0.499 / 0.501 / 1, v 0 right → 1 left).
void AddPiece(eng::Mesh& mesh, eng::Vec2 p1, eng::Vec2 p2, float w);
// Strokes cut into pieces under 2 units long, as painting does.
std::shared_ptr<eng::Mesh> Strokes(const std::vector<std::pair<eng::Vec2, eng::Vec2>>& strokes, float w);
// Square dots of half-side r, texture coordinates 0..1 each.
std::shared_ptr<eng::Mesh> Dots(const std::vector<eng::Vec2>& centers, float r);
// Points every `spacing` along a polyline, the last on its end.
std::vector<eng::Vec2> Along(const std::vector<eng::Vec2>& line, float spacing);
// The point at `fraction` of a polyline's length.
eng::Vec2 PointAt(const std::vector<eng::Vec2>& line, float fraction);

// A scene object drawing `mesh` with `material`.
eng::MeshRenderer* AddMesh(const std::string& name, std::shared_ptr<eng::Mesh> mesh,
                           std::shared_ptr<eng::Material> material, int sortingOrder = 0);
std::shared_ptr<eng::Material> MakeMaterial(const std::string& shader, eng::Color color = eng::Color::White());

} // namespace kit
