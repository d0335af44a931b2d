#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

// The platform's key-value settings store: integers and texts by key.
// A missing integer reads 0, a missing text reads the empty text.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual int32_t GetInt(std::string_view key) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual std::string GetString(std::string_view key) = 0;
    virtual bool Has(std::string_view key) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Writes between Begin and Commit land together or not at all. Groups nest: only the
    // outermost Commit writes.
    virtual void BeginGroup() = 0;
    virtual void CommitGroup() = 0;
};

// RAII group of writes that belong together.
class WriteGroup {
public:
    explicit WriteGroup(KeyValueStore& s) : store(s) { store.BeginGroup(); }
    ~WriteGroup() { store.CommitGroup(); }
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;

private:
    KeyValueStore& store;
};

}  // namespace eng
