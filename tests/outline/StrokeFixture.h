/*
 * Shared setup for the outline tests: it starts an engine, builds a stroke template and offers
 * helpers that make strokes and read back their dots, reveal and recorded draws.
 */
#pragma once
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "outline/SubOutline.h"
#include "outline/SubOutlineFactory.h"
#include <gtest/gtest.h>
#include <vector>

// An engine with a camera and the default stroke template (guide padding 8,
// as the editor default).
class StrokeFixture : public ::testing::Test {
protected:
    StrokeFixture() {
        eng::GameObject* cam = eng::GameObject::Create("Camera");
        cam->AddComponent<eng::Camera>()->orthographicSize = 60.0f;
        SubOutlineFactory::Settings settings;
        settings.guidePadding = 8.0f;
        settings.guideDotRadius = 2.0f;
        settings.lineMaterial = std::make_shared<eng::Material>("OutlineReveal", "shared line");
        strokeTemplate = SubOutlineFactory::CreateTemplate(settings);
        lineMaterial = settings.lineMaterial;
    }

    // Points and loop must be set before Initialize, which builds the line, guide and measurements
    // from them.
    SubOutline& MakeStroke(std::vector<eng::Vec2> points, bool loop = false) {
        eng::GameObject* go = strokeTemplate.Instantiate();
        SubOutline* s = go->GetComponent<SubOutline>();
        s->points = std::move(points);
        s->loop = loop;
        s->Initialize();
        return *s;
    }

    // Asks the whole hierarchy, so a dot under an inactive parent counts as hidden.
    static bool Shown(const eng::Ref<eng::SpriteRenderer>& dot) { return dot->gameObject().ActiveInHierarchy(); }
    static eng::Vec2 At(const eng::Ref<eng::SpriteRenderer>& dot) { return dot->transform().GetPosition().XY(); }
    // Reads the stroke's own material even when the renderer shows another one.
    static float Reveal(const SubOutline& s) { return s.OwnMaterial()->GetFloat(SubOutline::shaderId_DrawUVDistance); }

    eng::NullRenderBackend& Backend() {
        return static_cast<eng::NullRenderBackend&>(engine.GetSystem<eng::RenderSystem>().Backend());
    }

    // Declared first, so it exists before the template and material are made and is destroyed
    // after them.
    eng::Engine engine;
    eng::Template strokeTemplate;
    std::shared_ptr<eng::Material> lineMaterial;
};
