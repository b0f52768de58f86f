/*
 * Runs one frame with five cameras and reads the order of their passes from the commands a
 * recording backend kept.
 */
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include <gtest/gtest.h>
#include <vector>

using namespace eng;

namespace {

// Cameras draw by depth; cameras of equal depth keep the order they were added in.
TEST(CameraOrder, ByDepthThenByCreation) {
    Engine engine;
    auto b = std::make_unique<NullRenderBackend>();
    NullRenderBackend* backend = b.get();
    backend->recording = true;
    engine.GetSystem<RenderSystem>().SetBackend(std::move(b));
    const float depths[] = {1, 0, 1, -2, 0};
    for (int i = 0; i < 5; ++i) {
        auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
        cam->depth = depths[i];
        cam->backgroundColor = {static_cast<float>(i) / 10.0f, 0, 0, 1}; // tells the passes apart
    }
    engine.Frame(1.0f / 60.0f);
    std::vector<int> order;
    // The red channel holds the camera's index over ten; adding 0.5 before the cast keeps a value
    // such as 2.9999 from becoming 2.
    for (const auto& c : backend->commands)
        if (c.kind == RenderCommandKind::BeginPass) order.push_back(static_cast<int>(c.color.r * 10.0f + 0.5f));
    // Depth -2 is camera 3, then the zeros 1 and 4, then the ones 0 and 2.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2}));
}

} // namespace
