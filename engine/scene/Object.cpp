/*
 * Gives each object a numbered slot for its lifetime and lets a slot and generation pair be turned
 * back into a pointer, or into nullptr once that object is gone.
 */
#include "engine/scene/Object.h"
#include <vector>

namespace eng {

namespace {
struct SlotEntry {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Registry {
    std::vector<SlotEntry> slots{SlotEntry{}}; // slot 0 is never used so a zero handle is empty
    std::vector<uint32_t> freeList;
    size_t live = 0;
};
// Inlined: every handle lookup comes through here.
[[gnu::always_inline]] inline Registry& Reg() {
    static Registry r;
    return r;
}
} // namespace

Object::Object() {
    Registry& r = Reg();
    if (!r.freeList.empty()) {
        slot = r.freeList.back();
        r.freeList.pop_back();
    } else {
        slot = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back(SlotEntry{});
    }
    r.slots[slot].object = this;
    generation = r.slots[slot].generation;
    ++r.live;
}

Object::~Object() {
    Registry& r = Reg();
    r.slots[slot].object = nullptr;
    // Slots are reused, so the generation tells occupants apart: after the object at slot 5,
    // generation 1 dies, the next one there gets generation 2, and the pair (5, 1) no longer
    // resolves.
    ++r.slots[slot].generation;
    r.freeList.push_back(slot);
    --r.live;
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    Registry& r = Reg();
    if (slot == 0 || slot >= r.slots.size()) return nullptr;
    const SlotEntry& s = r.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return Reg().live; }

} // namespace eng
