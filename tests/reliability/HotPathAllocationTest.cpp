// Per-frame work allocates nothing once warm (the playthrough benchmark counts
// it over a whole level; these pin down the two causes it found).
#include "area/ColorArea.h"
#include "area/ColorAreaTemplate.h"
#include "bench/support/AllocScope.h"
#include "engine/core/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using eng::Vec2;

namespace {

// Stroke dots and marks are built hidden at load and first drawn mid-play.
TEST(HotPathAllocations, SpriteFirstDrawnMidPlayAllocatesNothing) {
    eng::Engine engine;
    auto texture = std::make_shared<eng::Texture2D>(4, 4);
    auto sprite = eng::Sprite::FromTexture(texture, 4.0f);
    eng::GameObject* dot = eng::GameObject::Create("dot");
    auto* renderer = dot->AddComponent<eng::SpriteRenderer>();
    renderer->SetSprite(sprite);
    renderer->SetColor(eng::Color{0.2f, 0.4f, 0.6f, 1.0f});
    AllocScope allocations;
    const eng::Mesh* quad = renderer->DrawMesh();
    EXPECT_EQ(allocations.Allocations(), 0u);
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->VertexCount(), 4u);
    EXPECT_EQ(quad->Colors()[0].b, 0.6f) << "a colour set after the sprite still reaches the quad";
}

struct LineCase {
    const char* name;
    int points;
    bool loop;
};

// A stroke's line is made room for at load and built at its first draw, mid-play:
// that build allocates nothing and gives the ribbon a line built at once gives.
TEST(HotPathAllocations, LineFirstDrawnMidPlayAllocatesNothing) {
    const LineCase cases[] = {
        {"two points", 2, false}, {"open", 57, false}, {"loop", 57, true}, {"loop of two", 2, true}};
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Engine engine;
        std::vector<eng::Vec3> positions;
        for (int i = 0; i < c.points; ++i)
            positions.push_back({std::cos(0.11f * static_cast<float>(i)) * (10.0f + static_cast<float>(i)),
                                 std::sin(0.11f * static_cast<float>(i)) * 10.0f, 0.0f});
        auto make = [&](const char* name) {
            auto* line = eng::GameObject::Create(name)->AddComponent<eng::LineRenderer>();
            line->SetLoop(c.loop);
            line->SetWidth(0.5f, 0.5f);
            line->SetColors(eng::Color{1, 0, 0, 1}, eng::Color{0, 0, 1, 1});
            line->SetPositions(positions);
            return line;
        };
        eng::LineRenderer* built = make("built at once");
        const eng::Mesh* expected = built->DrawMesh();
        eng::LineRenderer* later = make("built later");
        later->Reserve();
        AllocScope allocations;
        const eng::Mesh* mesh = later->DrawMesh();
        EXPECT_EQ(allocations.Allocations(), 0u);
        ASSERT_TRUE(mesh && expected);
        EXPECT_EQ(mesh->Vertices(), expected->Vertices());
        EXPECT_EQ(mesh->UVs(), expected->UVs());
        EXPECT_EQ(mesh->Colors(), expected->Colors());
        EXPECT_EQ(mesh->Indices(), expected->Indices());
        EXPECT_EQ(mesh->VertexCount(), static_cast<size_t>(c.points + (c.loop ? 1 : 0)) * 2);
    }
}

std::vector<Vec2> Circle(int n, float r) {
    std::vector<Vec2> ring;
    for (int i = 0; i < n; ++i) {
        const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return ring;
}

struct RubCase {
    const char* name;
    float unitsPerFrame; // finger speed: more pieces per stroke, more live pieces
};

class StrokeAllocations : public ::testing::TestWithParam<RubCase> {};

// The stroke meshes are rebuilt every frame; from the first stroke on they
// stay within the room reserved for the live pieces.
TEST_P(StrokeAllocations, RubbingFasterThanBeforeAllocatesNothing) {
    eng::Log::SetQuiet(true);
    eng::Engine engine;
    engine.GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
    engine.GetSystem<eng::TweenSystem>();
    const ColorAreaTemplate::Assets assets = ColorAreaTemplate::CreateAssets();
    ColorArea* area = ColorAreaTemplate::Create(assets).Instantiate()->GetComponent<ColorArea>();
    area->Initialize(Circle(120, 40.0f), true);
    area->SetAreaPoints(std::vector<Vec2>{{0, 0}, {10, 10}});
    area->SetPatternEnabled(false);
    engine.Frame(1.0f / 60.0f);

    float step = 1.0f;
    float angle = 0.0f;
    Vec2 last{30.0f, 0.0f};
    auto rub = [&] {
        angle += step / 30.0f;
        const Vec2 next{30.0f * std::cos(angle), 30.0f * std::sin(angle)};
        area->Draw(last, next);
        last = next;
        engine.Frame(1.0f / 60.0f);
    };
    // A slow first second (the first pieces baked, the material's values set),
    // then a faster finger: more pieces live at once than ever before.
    for (int frame = 0; frame < 60; ++frame) rub();
    const size_t warmLive = area->TempDrawSegments().size();
    step = GetParam().unitsPerFrame;
    AllocScope allocations;
    size_t mostLive = 0;
    for (int frame = 0; frame < 240; ++frame) {
        rub();
        mostLive = std::max(mostLive, area->TempDrawSegments().size());
    }
    EXPECT_EQ(allocations.Allocations(), 0u) << "with up to " << mostLive << " live pieces";
    EXPECT_GT(mostLive, warmLive + 10) << "more pieces must pile up than while warming for the test to mean anything";
}

INSTANTIATE_TEST_SUITE_P(Speeds, StrokeAllocations,
                         ::testing::Values(RubCase{"steady", 2.5f}, RubCase{"brisk", 4.0f}, RubCase{"fast", 7.0f}),
                         [](const ::testing::TestParamInfo<RubCase>& info) { return std::string(info.param.name); });

} // namespace
