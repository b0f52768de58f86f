#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace eng {

// Component lookups for the per-frame interface walks. dynamic_cast over every
// component of every object dominated a frame, so exact types are matched by
// typeid, and anything costlier is cached against the object's component set.
class UILookup {
public:
    // The first live component of exactly type T (a final class).
    template <class T>
    static T* FindExact(const GameObject& go) {
        static_assert(std::is_final_v<T>);
        for (size_t i = 0; i < go.ComponentCount(); ++i) {
            Component* c = go.GetComponentAt(i);
            if (!c->IsDestroying() && typeid(*c) == typeid(T)) return static_cast<T*>(c);
        }
        return nullptr;
    }

    // Changes whenever a component is added, removed or starts dying.
    static uint64_t Signature(const GameObject& go) {
        uint64_t h = 1469598103934665603ull ^ go.ComponentCount();
        for (size_t i = 0; i < go.ComponentCount(); ++i) {
            const Component* c = go.GetComponentAt(i);
            const uint64_t id =
                (static_cast<uint64_t>(c->Slot()) << 32) ^ c->Generation() ^ (c->IsDestroying() ? 1ull << 63 : 0);
            h = (h ^ id) * 1099511628211ull;
        }
        return h;
    }
};

} // namespace eng
