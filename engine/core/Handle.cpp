/*
 * Hands out slot ids for objects and reuses freed slots, telling old and new users of a slot apart
 * by a generation number.
 */
#include "engine/core/Handle.h"

#include <cassert>

namespace eng {

HandleId HandleTable::Acquire(void* target) {
    Table& t = TheTable();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
        // Room for every slot to be released: destroying objects never allocates.
        if (t.freeList.capacity() < t.slots.capacity()) t.freeList.reserve(t.slots.capacity());
    }
    t.slots[index].target = target;
    ++t.live;
    return {index, t.slots[index].generation};
}

void HandleTable::Release(HandleId id) {
    Table& t = TheTable();
    // Index 0 is never released, so it can stand for no object.
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    if (s.generation != id.generation) return;
    s.target = nullptr;
    // Makes old ids stale: after {5, 1} is released, slot 5 is next handed out as {5, 2}.
    ++s.generation;
    t.freeList.push_back(id.index);
    --t.live;
}

size_t HandleTable::LiveCount() {
    return TheTable().live;
}

}  // namespace eng
