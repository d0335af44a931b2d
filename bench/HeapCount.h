// Counts every call of the C heap's allocation functions in the benchmark's process, from any
// library (the C++ runtime's operator new, Bullet's aligned allocator, glibc itself): the
// program's own malloc, calloc, realloc and the aligned forms take the place of the C library's
// for every shared library too, and hand the work on to it. Include it in one file of a
// benchmark program only.
//
// With KURVO_HEAP_BACKTRACE set, every allocation counted while Window::counting is on prints
// its call stack on stderr (for finding where a figure's allocations come from).
#pragma once
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C library's own entry points, which the functions below hand the work on to.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace heapcount {

inline std::atomic<long> calls{0};
inline std::atomic<bool> counting{false};
inline thread_local bool inside = false;

inline void Counted() {
    calls.fetch_add(1, std::memory_order_relaxed);
    static const bool trace = std::getenv("KURVO_HEAP_BACKTRACE") != nullptr;
    if (!trace || inside || !counting.load(std::memory_order_relaxed)) return;
    inside = true;  // backtrace() may allocate the first time
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char line[] = "--- heap allocation\n";
    if (write(2, line, sizeof line - 1) < 0) {
    }
    backtrace_symbols_fd(frames, n, 2);
    inside = false;
}

// Allocations counted between two reads, with the backtraces switched on in between.
struct Window {
    Window() : start(calls.load()) { counting = true; }
    long Count() const { return calls.load() - start; }
    ~Window() { counting = false; }
    long start;
};

}  // namespace heapcount

extern "C" {
void* malloc(size_t n) noexcept {
    heapcount::Counted();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) noexcept {
    heapcount::Counted();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) noexcept {
    heapcount::Counted();
    return __libc_realloc(p, n);
}
void free(void* p) noexcept {
    __libc_free(p);
}
void* memalign(size_t align, size_t n) noexcept {
    heapcount::Counted();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) noexcept {
    heapcount::Counted();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) noexcept {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    heapcount::Counted();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) noexcept {
    heapcount::Counted();
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n);
}
}
