// Bullet's memory. Bullet takes its shapes, broadphase nodes and proxies and its working lists
// from the heap (through btAlignedAlloc), not from its collision pools: a collider rebuilt in a
// match (a car that grows after a knock-out) gave up and took back a shape, a proxy and two tree
// nodes each time. Blocks Bullet gives back are kept here by size, powers of two from 16 bytes,
// and handed out again, so a match in its steady state leaves the C heap alone. Only the high
// water of each size is ever taken from the heap; it is kept for the rest of the run.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

constexpr size_t HEADER = 16;  // before each kept block: its size class, tagged
constexpr int CLASSES = 20;    // 16 B to 8 MiB; larger blocks go to the heap and back
// Put aside at the start for each size up to 16 KiB, so that a working list that grows to a new
// high in a match (a pile-up larger than any before it) finds its block kept.
constexpr int SET_ASIDE = 8;
constexpr int SET_ASIDE_CLASSES = 11;
constexpr uint64_t TAG = 0xB10C'0000'0000'0000ull;
constexpr uint64_t TAG_MASK = 0xFFFF'0000'0000'0000ull;

struct FreeBlock {
    FreeBlock* next;
};

struct Kept {
    std::mutex lock;
    FreeBlock* free[CLASSES] = {};
};

Kept& Blocks() {
    static Kept* kept = new Kept;  // never destroyed: Bullet frees into it until the very end
    return *kept;
}

std::atomic<int64_t> requests{0};

int ClassOf(size_t size) {
    int c = 0;
    for (size_t capacity = 16; capacity < size; capacity <<= 1) ++c;
    return c;
}

// Bullet uses every block it is given unchecked, so running out is handled here as operator new
// handles it: the new handler (which ends the program with one line), else std::bad_alloc.
template <class Take>
void* Checked(Take take) {
    for (;;) {
        if (void* block = take()) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// Bullet's own scheme, for blocks too large or too aligned to keep: the heap's pointer is
// stored just before the aligned block.
void* HeapAligned(size_t size, size_t alignment) {
    char* raw = static_cast<char*>(Checked([&] { return std::malloc(size + alignment + sizeof(void*)); }));
    const auto at = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + alignment - 1) & ~(alignment - 1);
    void* block = reinterpret_cast<void*>(at);
    static_cast<void**>(block)[-1] = raw;
    return block;
}

void* Allocate(size_t size, int alignment) {
    requests.fetch_add(1, std::memory_order_relaxed);
    const int c = ClassOf(size);
    if (c >= CLASSES || alignment > static_cast<int>(HEADER))
        return HeapAligned(size, static_cast<size_t>(std::max(alignment, 1)));
    Kept& kept = Blocks();
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        if (FreeBlock* b = kept.free[c]) {
            kept.free[c] = b->next;
            return b;
        }
    }
    char* raw =
        static_cast<char*>(Checked([&] { return std::aligned_alloc(HEADER, HEADER + (size_t{16} << c)); }));
    reinterpret_cast<uint64_t*>(raw + HEADER)[-1] = TAG | static_cast<uint64_t>(c);
    return raw + HEADER;
}

void Release(void* block) {
    if (!block) return;
    const uint64_t header = static_cast<uint64_t*>(block)[-1];
    if ((header & TAG_MASK) != TAG) {  // from the heap in Bullet's scheme (a pointer, never tagged)
        std::free(static_cast<void**>(block)[-1]);
        return;
    }
    Kept& kept = Blocks();
    std::lock_guard<std::mutex> hold(kept.lock);
    auto* b = static_cast<FreeBlock*>(block);
    const auto c = static_cast<int>(header & 0xFF);
    b->next = kept.free[c];
    kept.free[c] = b;
}

}  // namespace

void KeepBulletMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        btAlignedAllocSetCustomAligned(Allocate, Release);
        void* aside[SET_ASIDE_CLASSES][SET_ASIDE];
        for (int c = 0; c < SET_ASIDE_CLASSES; ++c)
            for (void*& block : aside[c]) block = Allocate(size_t{16} << c, 16);
        for (auto& blocks : aside)
            for (void* block : blocks) Release(block);
        requests = 0;
    });
}

int64_t PhysicsSystem::BulletAllocations() {
    return requests.load(std::memory_order_relaxed);
}

}  // namespace eng
