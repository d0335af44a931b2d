#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/prefs/KeyValueStore.h"

namespace eng {

// A settings store that lives in memory only: for tests, and for runs without a settings file.
// Writes land at once, so a group only counts its nesting depth. Reading an entry as the
// other kind (an integer as text or the reverse) reads it as missing.
class MemoryStore : public KeyValueStore {
public:
    void SetInt(std::string_view key, int32_t value) override;
    int32_t GetInt(std::string_view key) override;
    void SetString(std::string_view key, std::string_view value) override;
    std::string GetString(std::string_view key) override;
    bool Has(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void BeginGroup() override;
    void CommitGroup() override;

    int GroupDepth() const { return groupDepth; }
    std::size_t Size() const { return entries.size(); }

private:
    std::map<std::string, std::variant<int32_t, std::string>, std::less<>> entries;
    int groupDepth = 0;
};

}  // namespace eng
