#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/prefs/KeyValueStore.h"

namespace eng {

// Keeps values in clear in a settings store, each beside a digest that binds it to a private
// text and one of three salts, so that a value edited outside the program reads as its default.
//
// For a key K the store holds three entries: K (the value), K + CHECK_SUFFIX (32 lower-case hex
// digits: MD5 of "<type>_<private>_<salt>_<value>") and K + SALT_INDEX_SUFFIX (the salt index).
// The format is shared with earlier installs; do not change it.
class TamperCheckedStore {
public:
    static constexpr int SALT_COUNT = 3;
    static constexpr std::string_view CHECK_SUFFIX = "_encryption_check";
    static constexpr std::string_view SALT_INDEX_SUFFIX = "_used_key";

    using Salts = std::array<std::string, SALT_COUNT>;
    // Chooses the salt index of each write, in 0..SALT_COUNT-1.
    using SaltPicker = std::function<int()>;

    // Salt indices are drawn uniformly at random (also when the given picker is empty).
    TamperCheckedStore(KeyValueStore& store, std::string privateText, Salts salts);
    TamperCheckedStore(KeyValueStore& store, std::string privateText, Salts salts, SaltPicker picker);

    // Each write puts the value, its digest and its salt index down as one group.
    void SetInt(std::string_view key, int32_t value);
    void SetString(std::string_view key, std::string_view value);

    // The stored value if its check holds, otherwise the default. Nothing is repaired here.
    int32_t GetInt(std::string_view key, int32_t defaultValue);
    std::string GetString(std::string_view key, std::string_view defaultValue);

private:
    void WriteCheck(std::string_view key, std::string_view typeWord, std::string_view valueText);
    bool CheckHolds(std::string_view key, std::string_view typeWord, std::string_view valueText);
    std::string Digest(std::string_view typeWord, int saltIndex, std::string_view valueText) const;

    KeyValueStore& store;
    std::string privateText;
    Salts salts;
    SaltPicker pickSalt;
};

}  // namespace eng
