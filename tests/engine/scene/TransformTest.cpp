/*
 * Compares the world matrix a transform keeps between calls with one built afresh from its point
 * and vector functions. One test applies a chain of changes to a small tree and asks every object
 * before and after each, so that an outdated matrix would show. The other replaces a destroyed
 * parent with a new object that may sit at the same address. Both rely on asking once before the
 * change: without that there would be nothing kept that could be out of date.
 */
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

// The world matrix worked out from nothing, the way it was before it was kept.
std::array<float, 16> Composed(const Transform& t) {
    // A point takes the translation along and a vector does not, so the origin gives the position
    // and the unit vectors give the axes with turn and scale in them.
    const Vec3 o = t.TransformPoint({0, 0, 0});
    const Vec3 ax = t.TransformVector({1, 0, 0}), ay = t.TransformVector({0, 1, 0}), az = t.TransformVector({0, 0, 1});
    // Each axis fills four entries in a row and the position comes last, at indices 12 to 14,
    // which must match the layout LocalToWorldMatrix writes.
    return {ax.x, ax.y, ax.z, 0, ay.x, ay.y, ay.z, 0, az.x, az.y, az.z, 0, o.x, o.y, o.z, 1};
}

std::array<float, 16> Kept(const Transform& t) {
    std::array<float, 16> m{};
    t.LocalToWorldMatrix(m.data());
    return m;
}

class TransformTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(TransformTest, TheKeptWorldMatrixFollowsEveryChangeUpAndDownTheTree) {
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", root);
    GameObject* leaf = GameObject::Create("leaf", mid);
    GameObject* other = GameObject::Create("other");
    root->transform.localPosition = {3, -2, 0};
    mid->transform.localRotation = Quaternion::FromZ(30.0f);
    mid->transform.localScale = {2, 2, 1};
    leaf->transform.localPosition = {1, 1, 0};
    other->transform.localPosition = {-7, 4, 1};
    other->transform.localRotation = Quaternion::FromZ(-45.0f);

    // The changes build on each other, so their order matters: the NaN has to be taken away again,
    // and the old root can only be "no longer above" after the middle has moved. The turn by a
    // hair uses the smallest float above zero, which a comparison with a tolerance would miss.
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"nothing", [] {}},
        {"the leaf moves", [&] { leaf->transform.localPosition.x += 0.5f; }},
        {"the leaf turns", [&] { leaf->transform.localRotation = Quaternion::FromZ(12.0f); }},
        {"the leaf grows", [&] { leaf->transform.localScale.y = 3.0f; }},
        {"the middle turns", [&] { mid->transform.localRotation = Quaternion::FromZ(-70.0f); }},
        {"the middle is mirrored", [&] { mid->transform.localScale.x = -2.0f; }},
        {"the root moves", [&] { root->transform.localPosition.y = 9.0f; }},
        {"the root turns by a hair", [&] { root->transform.localRotation.z = std::nextafter(0.0f, 1.0f); }},
        {"the world position is set",
         [&] {
             // At this point the parents above are turned, scaled and mirrored, so the new local
             // position has to be worked back through all of that.
             leaf->transform.SetPosition({4, 4, 0});
         }},
        {"the middle is moved under another parent", [&] { mid->SetParent(other, true); }},
        {"the other parent moves", [&] { other->transform.localPosition.z = -3.0f; }},
        {"the middle is moved to the top", [&] { mid->SetParent(nullptr, false); }},
        {"the old root moves (no longer above)", [&] { root->transform.localPosition.x = 100.0f; }},
        {"a scale of zero",
         [&] {
             // All three axes collapse to zero, so the matrix has no inverse; only the forward
             // matrix is compared here.
             leaf->transform.localScale = {0, 0, 0};
         }},
        {"a NaN", [&] { mid->transform.localPosition.x = std::nanf(""); }},
        {"the NaN goes", [&] { mid->transform.localPosition.x = 1.0f; }},
    };
    std::vector<GameObject*> objects = {root, mid, leaf, other};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // Asked before (so something is kept), changed, asked again.
        for (GameObject* o : objects) (void)Kept(o->transform);
        c.apply();
        // All four objects are checked, not just the changed one: those below must follow the
        // change and the unrelated ones must stay right.
        for (GameObject* o : objects) {
            SCOPED_TRACE(o->name);
            const auto kept = Kept(o->transform), composed = Composed(o->transform);
            // Bytes are compared because a NaN is not equal to itself and would fail an ordinary
            // comparison, while 0 and -0 would pass as equal.
            EXPECT_EQ(std::memcmp(kept.data(), composed.data(), sizeof(kept)), 0) << "not bit for bit";
            EXPECT_EQ(std::memcmp(Kept(o->transform).data(), kept.data(), sizeof(kept)), 0) << "a second ask differs";
        }
    }
}

TEST_F(TransformTest, AChildOfADestroyedParentIsNotFooledByANewObjectInItsPlace) {
    // The leaf's kept matrix names its parent; a new parent made where the
    // old one lived (the allocator may reuse the memory) must not pass for it.
    for (int round = 0; round < 20; ++round) {
        // Whether memory is reused is up to the allocator, so several rounds give it more chances
        // to put the new parent where the old one was.
        SCOPED_TRACE(round);
        GameObject* parent = GameObject::Create("parent");
        parent->transform.localPosition = {1, 2, 3};
        GameObject* leaf = GameObject::Create("leaf", parent);
        (void)Kept(leaf->transform);
        // The leaf is taken out first so that it outlives its parent, still holding the matrix
        // worked out under it.
        leaf->SetParent(nullptr, false);
        engine.DestroyImmediate(parent);
        GameObject* next = GameObject::Create("next");
        // The position equals the old parent's and only the rotation differs, so a matrix wrongly
        // kept from before would show in the axes.
        next->transform.localPosition = {1, 2, 3};
        next->transform.localRotation = Quaternion::FromZ(90.0f);
        leaf->SetParent(next, false);
        EXPECT_EQ(Kept(leaf->transform), Composed(leaf->transform));
        engine.DestroyImmediate(next);
    }
}

} // namespace
