// The replacements count and hand the work to the C heap; deletes go there too, so every
// allocation of the test process pairs malloc with free (the sanitizers see them so).
#include "tests/support/NewCalls.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long calls = 0;

void* Take(std::size_t n) {
    ++calls;
    return std::malloc(n ? n : 1);
}
}  // namespace

namespace test {
long NewCalls() {
    return calls;
}
}  // namespace test

void* operator new(std::size_t n) {
    if (void* p = Take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Take(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Take(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Take(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
