/*
 * Extracts a level's drawable shapes into plain lists and draws them on a raster. From fills the
 * lists once from the live splines and sprites; after that the picture no longer looks at the
 * level, though it shares the sprite textures. GetBounds measures the lists, Fit turns the box
 * into a centre and scale, and Render maps level units to pixels with them. RenderFitted chains
 * the last two for one rectangle.
 */
#include "tools/contactsheet/LevelPicture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelController.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include "tools/contactsheet/PictureRaster.h"
#include <algorithm>

using eng::Vec2;

LevelPicture LevelPicture::From(const LevelController& level) {
    LevelPicture pic;
    for (const auto& ref : level.outlineSplines) {
        eng::Spline* s = ref.Get();
        // References that resolve to nothing are skipped, here and in the loops below.
        if (!s) continue;
        // Samples are rebuilt before they are read, so the curves follow the spline's current
        // state.
        s->RebuildSamples();
        // The config is optional; without it the curve is taken as not inverse.
        const auto* cfg = s->gameObject().GetComponent<OutlineConfig>();
        for (SplineCurve& c : GameUtility::ToMultiCurves(*s, cfg && cfg->inverse))
            pic.lines.push_back({std::move(c.points), false});
    }
    // Added after the outlines, and lines are not sorted, so decor outlines are drawn over them.
    for (const auto& ref : level.decorOutlineSplines) {
        eng::Spline* s = ref.Get();
        if (!s) continue;
        s->RebuildSamples();
        for (SplineCurve& c : GameUtility::ToMultiCurves(*s, false)) pic.lines.push_back({std::move(c.points), true});
    }
    for (const auto& ref : level.colorSplines) {
        eng::Spline* s = ref.Get();
        if (!s) continue;
        s->RebuildSamples();
        Area a;
        // The spline's own ring comes first, then one for each direct child with a spline; deeper
        // descendants are not visited.
        a.rings.push_back(GameUtility::GetSampleVector2Positions(*s, false));
        eng::GameObject& go = s->gameObject();
        for (size_t i = 0; i < go.ChildCount(); ++i)
            if (auto* child = go.GetChild(i)->GetComponent<eng::Spline>()) {
                child->RebuildSamples();
                a.rings.push_back(GameUtility::GetSampleVector2Positions(*child, false));
            }
        if (const auto* cap = go.GetComponent<ColorAreaPoints>()) {
            a.color = cap->colorA;
            // Order 33 gives -1 and order 34 gives 2, so from 34 on an area draws above the decor
            // areas, which stay at 0.
            a.layerOrder = cap->order * 3 - 100;
            a.colourable = true;
        } else {
            a.color = eng::Color::White();
        }
        pic.areas.push_back(std::move(a));
    }
    // Stable, so areas with equal order keep the level's own sequence.
    std::stable_sort(pic.areas.begin(), pic.areas.end(),
                     [](const Area& x, const Area& y) { return x.layerOrder < y.layerOrder; });

    for (const auto& ref : level.decorSpriteRenderers) {
        eng::SpriteRenderer* r = ref.Get();
        if (!r || !r->GetSprite()) continue;
        // Only a Texture2D can be drawn by the raster; sprites with another kind of texture are
        // left out.
        auto tex = std::dynamic_pointer_cast<eng::Texture2D>(r->GetSprite()->texture);
        if (!tex) continue;
        const eng::Sprite& sp = *r->GetSprite();
        const Vec2 size = sp.Size();
        // The pivot is a fraction of the size: with pivot (0.5, 0.5) and size 4 x 2 the lower
        // corner is (-2, -1).
        const Vec2 lo{-sp.pivot.x * size.x, -sp.pivot.y * size.y};
        const eng::Transform& t = r->transform();
        // Three transformed corners are enough to carry position, rotation and scale. Subtracting
        // o leaves pure edge vectors, and the fourth corner is o + ux + vy.
        const Vec2 o = t.TransformPoint({lo.x, lo.y, 0}).XY();
        const Vec2 ux = t.TransformPoint({lo.x + size.x, lo.y, 0}).XY() - o;
        const Vec2 vy = t.TransformPoint({lo.x, lo.y + size.y, 0}).XY() - o;
        pic.sprites.push_back({tex, o, ux, vy, r->GetColor(), r->sortingOrder});
    }
    std::stable_sort(pic.sprites.begin(), pic.sprites.end(),
                     [](const SpriteQuad& x, const SpriteQuad& y) { return x.sortingOrder < y.sortingOrder; });
    return pic;
}

// Starts from an inverted box that any point will replace. Lines are padded by half their width;
// areas and sprites reach exactly to their points.
void LevelPicture::GetBounds(Vec2& mn, Vec2& mx) const {
    mn = {1e30f, 1e30f};
    mx = {-1e30f, -1e30f};
    auto fold = [&](Vec2 p, float pad) {
        mn = {std::min(mn.x, p.x - pad), std::min(mn.y, p.y - pad)};
        mx = {std::max(mx.x, p.x + pad), std::max(mx.y, p.y + pad)};
    };
    for (const Area& a : areas)
        for (const auto& r : a.rings)
            for (Vec2 p : r) fold(p, 0.0f);
    for (const Line& l : lines)
        for (Vec2 p : l.points) fold(p, kLineWidth * 0.5f);
    for (const SpriteQuad& s : sprites) {
        fold(s.origin, 0.0f);
        fold(s.origin + s.u, 0.0f);
        fold(s.origin + s.v, 0.0f);
        fold(s.origin + s.u + s.v, 0.0f);
    }
    // Still inverted means nothing was folded in, so an empty picture gets a zero box at the
    // origin.
    if (mn.x > mx.x) mn = mx = Vec2{};
}

// Level y points up and pixel y down, hence the minus sign. With centre (0, 0), scale 2 and pixel
// centre (100, 100), the point (10, 5) lands at (120, 90).
void LevelPicture::Render(PictureRaster& target, Vec2 center, float ppu, Vec2 pixelCenter) const {
    auto map = [&](Vec2 p) {
        return Vec2{pixelCenter.x + (p.x - center.x) * ppu, pixelCenter.y - (p.y - center.y) * ppu};
    };
    auto mapAll = [&](const std::vector<Vec2>& pts) {
        std::vector<Vec2> out;
        out.reserve(pts.size());
        for (Vec2 p : pts) out.push_back(map(p));
        return out;
    };
    for (const Area& a : areas) {
        std::vector<std::vector<Vec2>> rings;
        for (const auto& r : a.rings) rings.push_back(mapAll(r));
        // The rings of an area go in together so that overlaps are filled once.
        target.FillRings(rings, a.color);
    }
    for (const Line& l : lines)
        target.StrokePolyline(mapAll(l.points), kLineWidth * ppu, l.decor ? kDecorLineColor : kLineColor);
    for (const SpriteQuad& s : sprites) {
        const Vec2 o = map(s.origin);
        // Edges are differences of mapped points, so they pick up both the scale and the flipped
        // y.
        target.DrawTexture(*s.texture, o, map(s.origin + s.u) - o, map(s.origin + s.v) - o, s.tint);
    }
}

void LevelPicture::Fit(float w, float h, float margin, Vec2& center, float& ppu) const {
    Vec2 mn, mx;
    GetBounds(mn, mx);
    const Vec2 size = mx - mn;
    // The tighter side decides. A 90 x 45 picture in 200 x 200 with margin 10 allows 2 and 4, so
    // the scale is 2. The lower limit avoids dividing by zero for a flat or empty picture. The
    // margin must be less than half of w and h, or the scale is not positive.
    ppu = std::min((w - 2 * margin) / std::max(size.x, 1e-3f), (h - 2 * margin) / std::max(size.y, 1e-3f));
    center = (mn + mx) * 0.5f;
}

// There is no clipping to the rectangle; the fit alone keeps the picture within it.
void LevelPicture::RenderFitted(PictureRaster& target, float x, float y, float w, float h, float margin) const {
    Vec2 center;
    float ppu = 0.0f;
    Fit(w, h, margin, center, ppu);
    Render(target, center, ppu, {x + w * 0.5f, y + h * 0.5f});
}
