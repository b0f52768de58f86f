#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

std::vector<std::string> stepped;

template <SystemOrder Order, char Tag>
struct Probe : EngineSystem {
    explicit Probe(Engine&) {}
    SystemOrder StepOrder() const override { return Order; }
    void Step(FrameStage stage, Engine&) override {
        if (stage == FrameStage::Input) stepped.push_back(std::string(1, Tag));
    }
};

using Late = Probe<SystemOrder::Default, 'd'>;
using Late2 = Probe<SystemOrder::Default, 'e'>;
using Events = Probe<SystemOrder::Events, 'v'>;
using Touches = Probe<SystemOrder::Input, 'i'>;

// Made while the input stage runs: it takes its place from the next stage on.
struct Maker : EngineSystem {
    explicit Maker(Engine&) {}
    SystemOrder StepOrder() const override { return SystemOrder::Audio; }
    void Step(FrameStage stage, Engine& engine) override {
        if (stage == FrameStage::Input) engine.GetSystem<Touches>();
    }
};

} // namespace

// Systems step by their place in the table whatever order they were made in;
// equals keep the order they were made in.
TEST(SystemOrderTest, StagesStepSystemsByTheirPlaceNotByCreation) {
    stepped.clear();
    Engine engine;
    engine.GetSystem<Late>();
    engine.GetSystem<Events>();
    engine.GetSystem<Late2>();
    engine.GetSystem<Maker>();
    engine.Frame(0.016f);
    EXPECT_EQ(stepped, (std::vector<std::string>{"v", "d", "e"})) << "made during the stage, it waits";
    stepped.clear();
    engine.Frame(0.016f);
    EXPECT_EQ(stepped, (std::vector<std::string>{"i", "v", "d", "e"}));
}
