/*
 * Keeps settings in an ordered map whose entries hold either an integer or a text, each write
 * replacing the old entry together with its kind.
 */
#include "engine/prefs/MemoryStore.h"

#include <cassert>

namespace eng {

void MemoryStore::SetInt(std::string_view key, int32_t value) {
    entries.insert_or_assign(std::string(key), value);
}

int32_t MemoryStore::GetInt(std::string_view key) {
    auto it = entries.find(key);
    if (it == entries.end()) return 0;
    // get_if gives null for an entry of the other kind, where std::get would throw.
    const int32_t* value = std::get_if<int32_t>(&it->second);
    return value ? *value : 0;
}

void MemoryStore::SetString(std::string_view key, std::string_view value) {
    entries.insert_or_assign(std::string(key), std::string(value));
}

std::string MemoryStore::GetString(std::string_view key) {
    auto it = entries.find(key);
    if (it == entries.end()) return {};
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string();
}

// True for either kind, so GetInt can still return 0 for a key that exists as text.
bool MemoryStore::Has(std::string_view key) {
    return entries.find(key) != entries.end();
}

void MemoryStore::DeleteKey(std::string_view key) {
    auto it = entries.find(key);
    if (it != entries.end()) entries.erase(it);
}

void MemoryStore::BeginGroup() {
    ++groupDepth;
}

void MemoryStore::CommitGroup() {
    assert(groupDepth > 0 && "CommitGroup without BeginGroup");
    // With asserts compiled out, an unmatched commit leaves the depth at zero.
    if (groupDepth > 0) --groupDepth;
}

}  // namespace eng
