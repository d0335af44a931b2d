// Frame cost of a scene of idle components, and heap allocations in a steady frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"

namespace {
// Counts calls of the replaced operator new below, from the whole process; direct calls of malloc
// are not included.
std::atomic<long> allocations{0};

class Idle : public eng::Component {
    ENG_COMPONENT(Idle)
};

class Ticker : public eng::Component {
    ENG_COMPONENT(Ticker)
public:
    float value = 0;
    void OnFrame() override { value += eng::Time().deltaTime; }
    void OnPhysicsStep() override { value *= 0.999f; }
};

// Odd objects get Idle and even ones Ticker, 500 of each, so half the scene has callbacks to run.
void BM_FrameOf1000IdleComponents(benchmark::State& state) {
    eng::Engine engine;
    for (int i = 0; i < 1000; ++i) {
        auto& o = engine.GetScene().CreateObject("idle");
        if (i % 2)
            o.AddComponent<Idle>();
        else
            o.AddComponent<Ticker>();
    }
    // Warm-up frames come before the count is read, which keeps first-time allocations in them out
    // of allocs_per_frame.
    engine.RunFrames(10);
    long before = allocations.load();
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOf1000IdleComponents)->Unit(benchmark::kMicrosecond);
}  // namespace

ENG_REGISTER_COMPONENT(Idle, [](auto&) {});
ENG_REGISTER_COMPONENT(Ticker, [](auto&) {});

// A request for 0 bytes asks for 1, because malloc(0) may return null and that would be taken for
// a failure.
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc above, so both forms of delete have to hand it to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
