// The engine's one name hash: animation states, and anything else looked up by a hashed name.
#pragma once
#include <cstdint>
#include <string_view>

namespace eng {

// 32-bit FNV-1a of the bytes, as a signed int; stable across runs and builds.
constexpr int NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

}  // namespace eng
