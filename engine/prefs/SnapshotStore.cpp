/*
 * Keeps the settings as one JSON object in memory and hands the whole of it as text to the writer
 * when a change is committed. The constructor checks the stored text and filters its entries
 * without calling the writer. Reads come from memory alone. Setters and deletes change memory
 * first, then go through Changed(), which holds the write back while a group is open; the
 * outermost CommitGroup() calls it again.
 */
#include "engine/prefs/SnapshotStore.h"

#include <cassert>
#include <limits>

#include "engine/core/Json.h"

namespace eng {

namespace {
constexpr const char* FORMAT_KEY = "kurvo-settings";
constexpr int FORMAT = 1;
constexpr const char* VALUES_KEY = "values";

// Why `stored` is not a snapshot of this format, or "" when it is one.
std::string Check(const nlohmann::json& stored) {
    if (!stored.is_object() || stored.value(FORMAT_KEY, 0) != FORMAT)
        return "not a settings snapshot of format 1";
    auto it = stored.find(VALUES_KEY);
    if (it == stored.end() || !it->is_object()) return "no values object";
    return {};
}

bool Readable(const nlohmann::json& value) {
    if (value.is_string()) return true;
    // Tested first because is_number_integer() also holds for unsigned numbers:
    // 18446744073709551615 read as int64_t would turn into -1 and pass the range test below.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()};
    return value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
           value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
}
}  // namespace

SnapshotStore::SnapshotStore(std::string_view stored, Writer w) : writer(std::move(w)) {
    if (stored.empty()) return;
    nlohmann::json parsed;
    std::string detail;
    damage = ParseJson(stored, parsed, detail) ? Check(parsed) : "not JSON (" + detail + ")";
    if (!damage.empty()) return;
    for (auto& [key, value] : parsed[VALUES_KEY].items()) {
        if (Readable(value))
            values[key] = std::move(value);
        else
            dropped.push_back("\"" + key + "\" is neither a 32-bit integer nor a text");
    }
}

std::string SnapshotStore::Snapshot(const nlohmann::json& v) {
    // The default handler throws on text that is not valid UTF-8; replace writes U+FFFD instead,
    // so one bad text cannot stop the save.
    return nlohmann::json{{FORMAT_KEY, FORMAT}, {VALUES_KEY, v}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SnapshotStore::Changed() {
    dirty = true;
    if (groupDepth > 0) return;
    dirty = false;
    if (writer(Snapshot(values))) return;
    // persistent never turns true again, so the hook runs at most once. The values stay in memory,
    // and the next change offers the whole snapshot again.
    if (persistent && refused) refused();
    persistent = false;
}

void SnapshotStore::SetInt(std::string_view key, int32_t value) {
    values[std::string(key)] = value;
    Changed();
}

int32_t SnapshotStore::GetInt(std::string_view key) {
    auto it = values.find(key);
    return it != values.end() && it->is_number_integer() ? it->get<int32_t>() : 0;
}

void SnapshotStore::SetString(std::string_view key, std::string_view value) {
    values[std::string(key)] = std::string(value);
    Changed();
}

std::string SnapshotStore::GetString(std::string_view key) {
    auto it = values.find(key);
    return it != values.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool SnapshotStore::Has(std::string_view key) {
    return values.contains(key);
}

void SnapshotStore::DeleteKey(std::string_view key) {
    if (values.erase(std::string(key)) > 0) Changed();
}

void SnapshotStore::BeginGroup() {
    ++groupDepth;
}

void SnapshotStore::CommitGroup() {
    assert(groupDepth > 0 && "CommitGroup without BeginGroup");
    if (groupDepth == 0) return;
    // A group that changed nothing leaves dirty false and writes nothing.
    if (--groupDepth == 0 && dirty) Changed();
}

}  // namespace eng
