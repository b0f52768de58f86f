#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <string>

using namespace eng;

namespace {

Engine* CurrentOrNull() { return Engine::HasCurrent() ? &Engine::Current() : nullptr; }

// Notes which engine was current while it was being destroyed.
struct TeardownWitness : Component {
    Engine** seen = nullptr;
    void OnDestroy() override {
        if (seen) *seen = CurrentOrNull();
    }
};

} // namespace

// Three engines made in turn, then destroyed in every order: the current
// engine is always the newest one still alive, never a destroyed one.
TEST(EngineCurrentTest, DestroyingInAnyOrderLeavesTheNewestLiveEngineCurrent) {
    const std::array<std::array<int, 3>, 6> orders = {{
        {2, 1, 0},
        {0, 1, 2},
        {1, 0, 2},
        {0, 2, 1},
        {1, 2, 0},
        {2, 0, 1},
    }};
    Engine* const outside = CurrentOrNull();
    for (const auto& order : orders) {
        const std::string what = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        std::array<std::unique_ptr<Engine>, 3> engines;
        for (auto& e : engines) e = std::make_unique<Engine>();
        ASSERT_EQ(CurrentOrNull(), engines[2].get()) << what;
        for (int index : order) {
            engines[static_cast<size_t>(index)].reset();
            Engine* expected = outside;
            for (const auto& e : engines)
                if (e) expected = e.get();
            EXPECT_EQ(CurrentOrNull(), expected) << what << ", after destroying " << index;
            // A frame of a live engine must leave the stack as it was.
            if (expected && expected != outside) {
                expected->Frame(1.0f / 60.0f);
                EXPECT_EQ(CurrentOrNull(), expected) << what;
            }
        }
        EXPECT_EQ(CurrentOrNull(), outside) << what;
    }
}

TEST(EngineCurrentTest, AnOlderEngineTornDownIsCurrentForItsOwnObjects) {
    auto older = std::make_unique<Engine>();
    Engine* seen = nullptr;
    GameObject::Create("witness")->AddComponent<TeardownWitness>()->seen = &seen;
    auto newer = std::make_unique<Engine>();
    Engine* const olderAddress = older.get();
    older.reset();
    EXPECT_EQ(seen, olderAddress);
    EXPECT_EQ(CurrentOrNull(), newer.get());
}
