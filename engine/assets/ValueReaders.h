// How a template value in JSON becomes a field value of a given C++ type. The common types
// (numbers, bools, text, vectors, rotations as Euler degrees, colours) are built in; a
// subsystem adds its own value types with RegisterValueReader.
#pragma once
#include <functional>
#include <string>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"

namespace eng {

// Writes `value` into `slot` (an object of the registered type). On a mismatch returns false
// and sets `expected` to what the value should have been ("a number", "[x, y, z]").
using ValueReader = std::function<bool(void* slot, const nlohmann::json& value, std::string& expected)>;

void RegisterValueReader(std::type_index type, ValueReader reader);
const ValueReader* FindValueReader(std::type_index type);

// What a file may give a number that has no range of its own (a field that names none, a node's
// position and rotation, a material's offset): the largest shipped one is 1,920, a screen's
// reference width in pixels.
inline constexpr double FILE_NUMBER_LIMIT = 1e6;
inline constexpr Within FILE_NUMBER_RANGE{-FILE_NUMBER_LIMIT, FILE_NUMBER_LIMIT};

// What is wrong with the first number of `v` (itself, or inside its arrays and objects) outside
// `range`, or an empty text.
std::string OutOfRange(const nlohmann::json& v, Within range);

template <class T, class F>
void RegisterValueReader(F&& read) {
    RegisterValueReader(typeid(T), [read = std::forward<F>(read)](void* slot, const nlohmann::json& v,
                                                                  std::string& expected) {
        return read(*static_cast<T*>(slot), v, expected);
    });
}

}  // namespace eng
