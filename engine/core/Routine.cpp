#include "engine/core/Routine.h"

#include <new>

namespace eng {

namespace {

constexpr std::size_t BLOCK = 64;
constexpr std::size_t CLASSES = 64;  // frames up to 4 KiB are recycled; bigger ones are rare

struct FreeFrame {
    FreeFrame* next;
};

// One per thread and never freed: blocks stay reachable from it until the program ends.
struct FramePool {
    FreeFrame* heads[CLASSES] = {};
};

FramePool& Pool() {
    thread_local FramePool* pool = new FramePool();
    return *pool;
}

std::size_t ClassOf(std::size_t size) { return (size + BLOCK - 1) / BLOCK; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > CLASSES) return ::operator new(size);
    FreeFrame*& head = Pool().heads[c - 1];
    if (FreeFrame* f = head) {
        head = f->next;
        return f;
    }
    return ::operator new(c * BLOCK);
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
