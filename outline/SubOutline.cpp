#include "outline/SubOutline.h"
#include "engine/core/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "outline/DotLineGenerator.h"
#include <algorithm>
#include <cmath>

using eng::Vec2;
using eng::Vec3;

void SubOutline::Initialize() {
    const size_t n = points.size();
    std::vector<Vec3> positions;
    positions.reserve(n);
    totalLength = 0.0f; // measured anew when set up again
    Vec2 lo{3.4028235e38f, 3.4028235e38f};
    Vec2 hi{-3.4028235e38f, -3.4028235e38f};
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = points[i];
        positions.push_back(Vec3{p, 0.0f});
        if (i > 0) totalLength += (p - points[i - 1]).Magnitude();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    center = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f};
    size = hi - lo;

    lineRenderer.Reset(gameObject().GetComponent<eng::LineRenderer>());
    if (eng::LineRenderer* line = lineRenderer.Get()) {
        line->SetLoop(false);
        line->SetWidth(radius, radius);
        line->SetPositions(std::move(positions));
        // Back from the drawn strokes' material to the own copy, if it had one.
        if (material && !lineMaterialGiven && line->GetSharedMaterial() != material) line->SetSharedMaterial(material);
        if (line->GetMaterial()) material = line->GetSharedMaterial();
        // The line is off until its stroke begins: room is made now, at load,
        // so that its first build then allocates nothing.
        line->Reserve();
    } else {
        eng::Log::Warning("SubOutline: no line renderer on " + gameObject().name);
    }
    if (!material) material = std::make_shared<eng::Material>("OutlineReveal", "SubOutline (no line)");
    material->SetFloat(shaderId_DrawUVDistance, 0.0f);

    DotLineGenerator* guide =
        gameObject().ChildCount() > 0 ? gameObject().GetChild(0)->GetComponent<DotLineGenerator>() : nullptr;
    if (guide && guide->padding > 0.0f && n >= 2) {
        // In double and capped: a huge stroke must not overflow the count.
        const double dots = std::floor(static_cast<double>(totalLength) / static_cast<double>(guide->padding));
        const int count = static_cast<int>(std::min(dots, static_cast<double>(DotLineGenerator::kMaxDots - 1))) + 1;
        guide->Generate(points, count, totalLength / static_cast<float>(count));
    } else if (!guide) {
        eng::Log::Warning("SubOutline: no dotted guide under " + gameObject().name);
    }

    if (n > 0) {
        PlaceDot(startDot, points[0]);
        PlaceDot(endDot, points[n - 1]);
    }
    moveAlongPath.points = points;
    moveAlongPath.SetAsStartPoint();
    ShowLine();
}

void SubOutline::Draw(float distance) {
    if (!(distance >= 0.0f)) return; // NaN or backwards: no step
    // An infinite step draws the rest and a little more, not an infinite reveal.
    if (std::isinf(distance)) distance = std::max(totalLength - drawLength, 0.0f) + 1.0f;
    drawLength += distance;
    if (material) material->SetFloat(shaderId_DrawUVDistance, RevealValue());
    ShowLine();
    moveAlongPath.Step(distance);
    if (moveAlongPath.IsCompleted()) {
        if (isStartDotVisible) {
            // On a closed stroke the head dot now covers the closing point.
            if (loop) SetDotActive(startDot, false);
            isStartDotVisible = false;
        }
    } else if (!isStartDotVisible) {
        ShowDots();
        isStartDotVisible = true;
    }
    PlaceDot(endDot, moveAlongPath.CurrentPosition());
}

float SubOutline::RevealValue() const {
    // A stroke of no length is all end: shown once drawing starts.
    if (!(totalLength > 0.0f)) return drawLength > 0.0f ? 1.0f : 0.0f;
    return drawLength / totalLength;
}

void SubOutline::ForceCompleted() {
    Draw(totalLength - drawLength + 0.01f);
    ShowDots();
}

void SubOutline::ResetState() {
    drawLength = 0.0f;
    if (material) material->SetFloat(shaderId_DrawUVDistance, 0.0f);
    ShowLine();
    SetDotActive(startDot, false);
    SetDotActive(endDot, false);
    isStartDotVisible = false;
    moveAlongPath.SetAsStartPoint();
}

void SubOutline::SetDotsVisible(bool flag) {
    if (gameObject().ChildCount() > 0) gameObject().GetChild(0)->SetActive(flag);
}

void SubOutline::SetColor(eng::Color color) {
    if (material) material->SetColor(shaderId_Color, color);
    ShowLine();
    if (eng::SpriteRenderer* s = startDot.Get()) s->SetColor(color);
    if (eng::SpriteRenderer* e = endDot.Get()) e->SetColor(color);
}

void SubOutline::SetLineMaterial(const std::shared_ptr<eng::Material>& shared) {
    lineMaterialGiven = true;
    if (eng::LineRenderer* line = lineRenderer.Get()) {
        line->SetSharedMaterial(shared);
        line->SetEnabled(true); // the given material may show the line whatever its reveal
    }
    if (eng::SpriteRenderer* s = startDot.Get()) s->SetSharedMaterial(shared);
    if (eng::SpriteRenderer* e = endDot.Get()) e->SetSharedMaterial(shared);
}

namespace {

// Whether two materials draw alike, "_DrawUVDistance" aside.
bool SameLookButReveal(const eng::Material& a, const eng::Material& b) {
    if (a.ShaderPtr() != b.ShaderPtr() || a.blend != b.blend || a.stencil != b.stencil ||
        a.renderQueue != b.renderQueue)
        return false;
    const int reveal = SubOutline::shaderId_DrawUVDistance;
    size_t countA = 0, countB = 0;
    for (const eng::MaterialProperty& p : a.Values().Properties()) {
        if (p.id == reveal) continue;
        ++countA;
        const eng::MaterialProperty* q = b.Values().Find(p.id);
        if (!q || q->kind != p.kind || !(q->value == p.value) || q->texture != p.texture) return false;
    }
    for (const eng::MaterialProperty& q : b.Values().Properties()) countB += q.id == reveal ? 0 : 1;
    return countA == countB;
}

} // namespace

void SubOutline::ShowLine() {
    eng::LineRenderer* line = lineRenderer.Get();
    if (!line || lineMaterialGiven || !material) return;
    const float reveal = RevealValue();
    // Nothing of the line shows before it begins (the shader discards it all).
    const bool begun = reveal > 0.0f;
    if (line->IsEnabled() != begun) line->SetEnabled(begun);
    // The drawn material reveals everything (u never passes 1), as the own copy does from 1 on.
    const bool drawn = reveal >= 1.0f && drawnMaterial && drawnMaterial->GetFloat(shaderId_DrawUVDistance) >= 1.0f &&
                       SameLookButReveal(*material, *drawnMaterial);
    const std::shared_ptr<eng::Material>& wanted = drawn ? drawnMaterial : material;
    if (line->GetSharedMaterial() != wanted) line->SetSharedMaterial(wanted);
}

void SubOutline::ShowDots() {
    SetDotActive(startDot, true);
    SetDotActive(endDot, true);
}

void SubOutline::SetDotActive(const eng::Ref<eng::SpriteRenderer>& dot, bool active) {
    if (eng::SpriteRenderer* d = dot.Get()) d->gameObject().SetActive(active);
}

void SubOutline::PlaceDot(const eng::Ref<eng::SpriteRenderer>& dot, Vec2 position) {
    if (eng::SpriteRenderer* d = dot.Get()) d->transform().SetPosition(Vec3{position, 0.0f});
}
