// How a template value in JSON becomes a field value of a given C++ type. The common types
// (numbers, bools, text, vectors, rotations as Euler degrees, colours) are built in; a
// subsystem adds its own value types with RegisterValueReader.
#pragma once
#include <functional>
#include <string>
#include <typeindex>

#include <nlohmann/json.hpp>

namespace eng {

// Writes `value` into `slot` (an object of the registered type). On a mismatch returns false
// and sets `expected` to what the value should have been ("a number", "[x, y, z]").
using ValueReader = std::function<bool(void* slot, const nlohmann::json& value, std::string& expected)>;

void RegisterValueReader(std::type_index type, ValueReader reader);
const ValueReader* FindValueReader(std::type_index type);

template <class T, class F>
void RegisterValueReader(F&& read) {
    RegisterValueReader(typeid(T), [read = std::forward<F>(read)](void* slot, const nlohmann::json& v,
                                                                  std::string& expected) {
        return read(*static_cast<T*>(slot), v, expected);
    });
}

}  // namespace eng
