// Broken invariants stop a build with checks (debug, asan) at the faulty call.
// Builds without them keep the logged fallback (tested where it lives).
#include "engine/core/Check.h"
#include "engine/input/Input.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

using namespace eng;

namespace {

// One broken rule and the text its check must print. The call sits in a function so that it runs
// inside the death test and not while the table is built.
struct Misuse {
    const char* name;
    const char* message; // what the check prints
    std::function<void()> run;
};

// The messages become part of a regular expression, hence the escaped parentheses. Cases that need
// an engine create their own inside the lambda.
const Misuse kMisuses[] = {
    {"current engine when there is none", "Engine::Current\\(\\) with no engine", [] { (void)Engine::Current().time; }},
    {"pooled texture with no engine", "GetTemporary with no engine", [] { (void)RenderTexture::GetTemporary(8, 8); }},
    {"touch past the last one", "GetTouch index out of range",
     [] {
         // No touch was queued, so even index 0 is out of range.
         Engine engine;
         (void)engine.GetSystem<Input>().GetTouch(0);
     }},
    {"child past the last one", "GetChild index out of range",
     [] {
         Engine engine;
         GameObject* parent = GameObject::Create("parent");
         GameObject::Create("child", parent);
         (void)parent->GetChild(1);
     }},
    {"handle to a destroyed object", "Ref used after its object was destroyed",
     [] {
         Engine engine;
         Ref<GameObject> ref(GameObject::Create("gone"));
         // The object goes at once while ref still refers to it, so the next access has to trip
         // the check.
         engine.DestroyImmediate(ref.Get());
         (void)ref->name;
     }},
    {"pooled texture after giving it back", "render texture handle used after its texture went back",
     [] {
         Engine engine;
         const RenderTextureHandle paint = RenderTexture::GetTemporary(8, 8);
         RenderTexture::ReleaseTemporary(paint);
         (void)paint->Width();
     }},
};

} // namespace

TEST(CheckTest, BrokenInvariantsStopABuildWithChecks) {
    if (!SB_CHECKS_ON) GTEST_SKIP() << "checks are off in this build";
    // The threadsafe style starts the binary afresh for each death test instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first two misuses are only misuses while no engine is current.
    ASSERT_FALSE(Engine::HasCurrent());
    // Each misuse runs in a child process, so the abort leaves this loop going.
    for (const Misuse& m : kMisuses) EXPECT_DEATH(m.run(), std::string("Check failed: .*") + m.message) << m.name;
}

TEST(CheckTest, KeptInvariantsPass) {
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    Ref<GameObject> ref(child);
    EXPECT_EQ(parent->GetChild(0), child);
    EXPECT_EQ(&ref->name, &child->name);
    const RenderTextureHandle paint = RenderTexture::GetTemporary(8, 8);
    EXPECT_EQ(paint->Width(), 8);
    EXPECT_EQ(&Engine::Current(), &engine);
    // The touch shows up after the next Frame. GetTouch takes a position in the list, so finger 4
    // is found at index 0.
    engine.GetSystem<Input>().QueueTouch(4, TouchEvent::Down, {1, 2});
    engine.Frame(0.016f);
    EXPECT_EQ(engine.GetSystem<Input>().GetTouch(0).fingerId, 4);
}
