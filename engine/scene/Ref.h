#pragma once
#include "engine/core/Check.h"
#include "engine/scene/Object.h"
#include <cstdint>

namespace eng {

// Generation-checked handle: reads as empty once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U>
    Ref(const Ref<U>& other) {
        Reset(static_cast<T*>(other.Get()));
    }

    void Reset(T* p = nullptr) {
        if (p) {
            slot = p->Slot();
            generation = p->Generation();
        } else {
            slot = 0;
            generation = 0;
        }
    }

    T* Get() const { return static_cast<T*>(Object::Resolve(slot, generation)); }
    // Reaching through an empty or stale handle is a programmer error; test with
    // operator bool or Get() first where the object may be gone.
    T* operator->() const {
        T* p = Get();
        SB_CHECK(p != nullptr, "Ref used after its object was destroyed (or never set)");
        return p;
    }
    T& operator*() const {
        T* p = Get();
        SB_CHECK(p != nullptr, "Ref used after its object was destroyed (or never set)");
        return *p;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return slot == o.slot && generation == o.generation; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    uint32_t slot = 0;
    uint32_t generation = 0;
};

} // namespace eng
