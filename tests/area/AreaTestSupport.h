#pragma once
#include "area/ColorArea.h"
#include "area/ColorAreaTemplate.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/tween/TweenSystem.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// An engine with the recording null backend on a 1920-pixel-high screen (10
// paint texels per level unit) and the colour area template.
class AreaFixture : public ::testing::Test {
protected:
    AreaFixture() {
        auto b = std::make_unique<eng::NullRenderBackend>();
        backend = b.get();
        backend->recording = true;
        Render().SetBackend(std::move(b));
        Render().SetScreenSize(1080, 1920);
        engine.GetSystem<eng::TweenSystem>();
        assets = ColorAreaTemplate::CreateAssets();
        areaTemplate = ColorAreaTemplate::Create(assets);
    }

    eng::RenderSystem& Render() { return engine.GetSystem<eng::RenderSystem>(); }

    ColorArea* MakeArea(const std::vector<eng::Vec2>& polygon, bool useBound = false) {
        ColorArea* area = areaTemplate.Instantiate()->GetComponent<ColorArea>();
        area->Initialize(polygon, useBound);
        return area;
    }
    ColorArea* MakeArea(const std::vector<std::vector<eng::Vec2>>& polygons, bool useBound = false) {
        ColorArea* area = areaTemplate.Instantiate()->GetComponent<ColorArea>();
        area->Initialize(polygons, useBound);
        return area;
    }

    // Commands recorded so far that name the target (draws into it, clears of it, switches to it).
    std::vector<eng::RenderCommand> CommandsOn(const eng::RenderTexture* target) const {
        std::vector<eng::RenderCommand> out;
        for (const auto& c : backend->commands)
            if (c.target == target &&
                (c.kind == eng::RenderCommandKind::DrawNow || c.kind == eng::RenderCommandKind::Clear ||
                 c.kind == eng::RenderCommandKind::SetTarget))
                out.push_back(c);
        return out;
    }
    int Count(eng::RenderCommandKind kind, const eng::RenderTexture* target) const {
        int n = 0;
        for (const auto& c : backend->commands) n += (c.kind == kind && c.target == target) ? 1 : 0;
        return n;
    }

    void Frame(float dt = 1.0f / 60.0f) { engine.Frame(dt); }

    eng::Engine engine;
    eng::NullRenderBackend* backend = nullptr;
    ColorAreaTemplate::Assets assets;
    eng::Template areaTemplate;
};

// A w x h rectangle with its lower-left corner at origin, clockwise.
inline std::vector<eng::Vec2> Rectangle(eng::Vec2 origin, float w, float h) {
    return {origin, origin + eng::Vec2{0, h}, origin + eng::Vec2{w, h}, origin + eng::Vec2{w, 0}};
}
