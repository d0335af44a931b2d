#include "engine/core/Routine.h"

#include <cstddef>
#include <new>

namespace eng {

namespace {

constexpr std::size_t BLOCK = 64;
constexpr std::size_t CLASSES = 64;  // frames up to 4 KiB are recycled; bigger ones are rare

struct FreeFrame {
    FreeFrame* next;
};

// Frames are carved from chunks of this size: a match's burst of new routines (a pile-up, a
// knock-out) takes blocks from the current chunk instead of the heap.
constexpr std::size_t CHUNK = 64 * 1024;

struct Chunk {
    Chunk* next;
};

// One per thread and never freed: blocks and chunks stay reachable from it until the program ends.
struct FramePool {
    FreeFrame* heads[CLASSES] = {};
    Chunk* chunks = nullptr;
    std::byte* cursor = nullptr;  // the unused rest of the newest chunk
    std::byte* limit = nullptr;

    void* Carve(std::size_t bytes) {
        if (static_cast<std::size_t>(limit - cursor) < bytes) {
            auto* chunk = static_cast<std::byte*>(::operator new(CHUNK));
            chunks = ::new (chunk) Chunk{chunks};
            cursor = chunk + BLOCK;  // the chunk's first block holds the link
            limit = chunk + CHUNK;
        }
        void* frame = cursor;
        cursor += bytes;
        return frame;
    }
};

FramePool& Pool() {
    thread_local FramePool* pool = new FramePool();
    return *pool;
}

std::size_t ClassOf(std::size_t size) {
    return (size + BLOCK - 1) / BLOCK;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > CLASSES) return ::operator new(size);
    FreeFrame*& head = Pool().heads[c - 1];
    if (FreeFrame* f = head) {
        head = f->next;
        return f;
    }
    return Pool().Carve(c * BLOCK);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > CLASSES) {
        ::operator delete(frame);
        return;
    }
    FreeFrame*& head = Pool().heads[c - 1];
    head = ::new (frame) FreeFrame{head};
}

}  // namespace eng
