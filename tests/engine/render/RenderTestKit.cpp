/*
 * Builds flat meshes, point lists and scene objects for render tests, with all geometry at z = 0.
 * The mesh builders collect positions, texture coordinates and triangle indices in local arrays
 * and set them on a Mesh as a whole. Strokes works through AddPiece, which extends a mesh it is
 * given, and Along finds its points through PointAt. A finished mesh and a material then go to
 * AddMesh, which puts them in the scene.
 */
#include "RenderTestKit.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include <algorithm>
#include <cmath>

using eng::Color;
using eng::Vec2;
using eng::Vec3;

namespace kit {

std::shared_ptr<eng::Mesh> Quad(Vec2 c, Vec2 s, Color color, Vec2 uv0, Vec2 uv1) {
    auto m = std::make_shared<eng::Mesh>();
    const Vec2 lo = c - s * 0.5f, hi = c + s * 0.5f;
    // Corners run lower left, upper left, upper right, lower right, so the two triangles share the
    // diagonal from lo to hi. The texture coordinates must keep this same order.
    const Vec3 v[4] = {{lo.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}, {hi.x, lo.y, 0}};
    const Vec2 uv[4] = {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}};
    const Color col[4] = {color, color, color, color};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    m->SetVertices(v);
    m->SetUVs(uv);
    m->SetColors(col);
    m->SetTriangles(idx);
    return m;
}

std::pair<Vec2, Vec2> Bounds(const std::vector<Vec2>& points) {
    // The box starts inside out so that the first point sets both corners. An empty list leaves it
    // that way, with a size of -2e30.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {(lo + hi) * 0.5f, hi - lo};
}

std::shared_ptr<eng::Mesh> Polygon(const std::vector<Vec2>& ring) {
    auto m = std::make_shared<eng::Mesh>();
    auto [center, size] = Bounds(ring);
    Vec2 centroid{};
    for (Vec2 p : ring) centroid += p;
    // The mean of the ring's points, which need not be the centre of the box. The ring must not be
    // empty, and it needs some extent on both axes for the division by size below.
    centroid = centroid / static_cast<float>(ring.size());
    std::vector<Vec3> v{Vec3{centroid, 0}};
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (Vec2 p : ring) v.push_back(Vec3{p, 0});
    const Vec2 lo = center - size * 0.5f;
    for (const Vec3& p : v) uv.push_back({(p.x - lo.x) / size.x, (p.y - lo.y) / size.y});
    const uint32_t n = static_cast<uint32_t>(ring.size());
    // Vertex 0 is the centroid, so ring point i sits at 1 + i. The modulo closes the fan: with n =
    // 4 the last triangle is 0, 4, 1.
    for (uint32_t i = 0; i < n; ++i) idx.insert(idx.end(), {0u, 1 + i, 1 + (i + 1) % n});
    m->SetVertices(v);
    m->SetUVs(uv);
    m->SetTriangles(idx);
    return m;
}

std::vector<Vec2> Blob(Vec2 c, float radius, float wobble, int lobes, int n) {
    std::vector<Vec2> ring;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        // A radius of 10 with a wobble of 0.2 swings between 8 and 12, once per lobe.
        const float r = radius * (1.0f + wobble * std::cos(static_cast<float>(lobes) * a));
        ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return ring;
}

void AddPiece(eng::Mesh& mesh, Vec2 p1, Vec2 p2, float w) {
    // The arrays are copied out, extended and set again, which keeps the pieces already in the
    // mesh.
    std::vector<Vec3> v = mesh.Vertices();
    std::vector<Vec2> uv = mesh.UVs();
    std::vector<uint32_t> idx = mesh.Indices();
    Vec2 dir = p2 - p1;
    const float len = dir.Magnitude();
    // Without a length there is no direction. Zero avoids the division and puts the eight vertices
    // on p1 and p2, so the piece covers no area.
    dir = len > 1e-5f ? dir / len : Vec2{};
    const Vec2 n{-dir.y, dir.x};
    const Vec2 D = dir * w, N = n * w;
    const uint32_t b = static_cast<uint32_t>(v.size());
    // From (0, 0) to (2, 0) with w = 1 the four vertex pairs stand at x = -1, 0, 2 and 3, with y
    // from -1 to 1.
    const Vec2 pos[8] = {p1 - D - N, p1 - D + N, p1 - N, p1 + N, p2 - N, p2 + N, p2 + D - N, p2 + D + N};
    const Vec2 tex[8] = {{0, 0}, {0, 1}, {0.499f, 0}, {0.499f, 1}, {0.501f, 0}, {0.501f, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 8; ++i) {
        v.push_back(Vec3{pos[i], 0});
        uv.push_back(tex[i]);
    }
    const uint32_t tri[18] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
    for (uint32_t t : tri) idx.push_back(b + t);
    mesh.SetVertices(v);
    mesh.SetUVs(uv);
    mesh.SetTriangles(idx);
}

std::shared_ptr<eng::Mesh> Strokes(const std::vector<std::pair<Vec2, Vec2>>& strokes, float w) {
    auto m = std::make_shared<eng::Mesh>();
    for (auto [a, b] : strokes) {
        const float len = Vec2::Distance(a, b);
        // A length of 5 gives 3 pieces of about 1.67, and exactly 4 also gives 3, which keeps them
        // under 2. A stroke of no length still gets one piece.
        const int count = static_cast<int>(std::floor(len * 0.5f)) + 1;
        for (int i = 0; i < count; ++i)
            AddPiece(*m, Vec2::Lerp(a, b, static_cast<float>(i) / count),
                     Vec2::Lerp(a, b, static_cast<float>(i + 1) / count), w);
    }
    return m;
}

std::shared_ptr<eng::Mesh> Dots(const std::vector<Vec2>& centers, float r) {
    auto m = std::make_shared<eng::Mesh>();
    std::vector<Vec3> v;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (Vec2 c : centers) {
        const uint32_t b = static_cast<uint32_t>(v.size());
        // These corners zigzag instead of going round as in Quad, hence the different index
        // pattern below.
        v.insert(v.end(), {Vec3{c.x - r, c.y - r, 0}, Vec3{c.x - r, c.y + r, 0}, Vec3{c.x + r, c.y - r, 0},
                           Vec3{c.x + r, c.y + r, 0}});
        uv.insert(uv.end(), {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 0}, Vec2{1, 1}});
        idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
    }
    m->SetVertices(v);
    m->SetUVs(uv);
    m->SetTriangles(idx);
    return m;
}

static float Length(const std::vector<Vec2>& line) {
    float total = 0;
    for (size_t i = 1; i < line.size(); ++i) total += Vec2::Distance(line[i - 1], line[i]);
    return total;
}

Vec2 PointAt(const std::vector<Vec2>& line, float fraction) {
    float left = Length(line) * fraction;
    for (size_t i = 1; i < line.size(); ++i) {
        const float seg = Vec2::Distance(line[i - 1], line[i]);
        // On (0, 0), (3, 0), (3, 4) half the length is 3.5: the first segment uses up 3, and 0.5
        // of the next 4 gives (3, 0.5). The seg > 0 test skips repeated points, which would divide
        // by zero.
        if (left <= seg && seg > 0) return Vec2::Lerp(line[i - 1], line[i], left / seg);
        left -= seg;
    }
    // Reached when rounding leaves a little length over, or when no segment has any length. The
    // line must hold at least one point.
    return line.back();
}

std::vector<Vec2> Along(const std::vector<Vec2>& line, float spacing) {
    const float total = Length(line);
    // A length of 10 at spacing 3 gives 4 points, 2.5 apart, so the real step is at most the
    // spacing. Counting from k = 1 leaves out the start of the line.
    const int count = static_cast<int>(std::floor(total / spacing)) + 1;
    std::vector<Vec2> out;
    for (int k = 1; k <= count; ++k) out.push_back(PointAt(line, static_cast<float>(k) / count));
    return out;
}

eng::MeshRenderer* AddMesh(const std::string& name, std::shared_ptr<eng::Mesh> mesh,
                           std::shared_ptr<eng::Material> material, int order) {
    eng::GameObject* go = eng::GameObject::Create(name);
    go->AddComponent<eng::MeshFilter>()->mesh = std::move(mesh);
    auto* r = go->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    r->sortingOrder = order;
    return r;
}

std::shared_ptr<eng::Material> MakeMaterial(const std::string& shader, Color color) {
    auto m = std::make_shared<eng::Material>(shader, shader);
    m->SetColor("_Color", color);
    return m;
}

} // namespace kit
