// Seeded random source. Range(int, int) excludes the upper end (index picks);
// Range(float, float) includes both ends (times, offsets, angles); Chance(p) tests p against
// a uniform value in 0..1. The same seed gives the same draws on every platform.
#pragma once
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t Next();
    int Range(int minInclusive, int maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float Value();  // uniform in [0, 1], both ends included
    bool Chance(float probability) { return Value() < probability; }
    uint64_t State() const { return state; }
    // A seed from the system's random source, for a player's launch (a new lobby each time).
    static uint64_t FreshSeed();

private:
    uint64_t state = 0;
};

}  // namespace eng
