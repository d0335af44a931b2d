// A settings store kept whole in one text: every committed write hands the full snapshot of
// all values to a writer, which stores it in one step (a browser's key-value storage, where
// there is no database file). A group of writes is one snapshot, so it lands together or not
// at all.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/KeyValueStore.h"

namespace eng {

class SnapshotStore : public KeyValueStore {
public:
    // Stores the snapshot; false when the storage refused it (full, or switched off).
    using Writer = std::function<bool(const std::string& snapshot)>;

    // `stored` is the snapshot read back ("" when there is none). It is read entry by entry: an
    // entry that is neither a 32-bit integer nor a text is left out alone, named in Dropped().
    // A text that is no snapshot at all starts the store on defaults, with Damage() saying why;
    // it is not written over until the first write, so the caller can keep it aside first.
    SnapshotStore(std::string_view stored, Writer writer);

    void SetInt(std::string_view key, int32_t value) override;
    int32_t GetInt(std::string_view key) override;
    void SetString(std::string_view key, std::string_view value) override;
    std::string GetString(std::string_view key) override;
    bool Has(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void BeginGroup() override;
    void CommitGroup() override;

    const std::string& Damage() const { return damage; }
    // One line per entry left out on reading: its key and why.
    const std::vector<std::string>& Dropped() const { return dropped; }
    // False once the writer refused a snapshot: values written since live for this session only.
    bool Persistent() const { return persistent; }
    // Called once, on the first refused snapshot.
    void OnRefused(std::function<void()> hook) { refused = std::move(hook); }

    // The text of a snapshot holding `values` (a JSON object of integers and texts).
    static std::string Snapshot(const nlohmann::json& values);

private:
    void Changed();

    nlohmann::json values = nlohmann::json::object();
    Writer writer;
    std::function<void()> refused;
    std::string damage;
    std::vector<std::string> dropped;
    int groupDepth = 0;
    bool dirty = false;
    bool persistent = true;
};

}  // namespace eng
