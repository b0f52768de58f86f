#pragma once
#include <cstdint>
#include <string>

namespace eng {

// Base of everything a handle can point to. Each live object holds a slot in a
// registry; the slot's generation changes when the object dies, so stale
// handles read as empty instead of dangling.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t Slot() const { return slot; }
    uint32_t Generation() const { return generation; }

    // Resolves a slot/generation pair; nullptr when that object is gone.
    static Object* Resolve(uint32_t slot, uint32_t generation);
    static size_t LiveCount();

private:
    uint32_t slot;
    uint32_t generation;
};

} // namespace eng
