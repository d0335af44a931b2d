#include "engine/prefs/TamperCheckedStore.h"

// MD5's own call, which OpenSSL 3 keeps but marks as old: its EVP interface would load the whole
// default provider for this one digest, 2.4 MB more resident for the life of the game.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <cassert>
#include <random>
#include <utility>

namespace eng {
namespace {

// The type word is part of the digested text, so a value written by SetInt does not pass the check
// in GetString, even if its text is the same.
constexpr std::string_view TYPE_INT = "int";
constexpr std::string_view TYPE_STRING = "string";

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * MD5_DIGEST_LENGTH);
    for (const unsigned char byte : digest) {
        hex.push_back(HEX[byte >> 4]);
        hex.push_back(HEX[byte & 0x0f]);
    }
    return hex;
}

// A key and its suffix side by side: on the stack for the keys the game uses (a check read at a
// match's outcome takes nothing from the heap), in a string for a longer one.
class Joined {
public:
    Joined(std::string_view key, std::string_view suffix) {
        const size_t n = key.size() + suffix.size();
        if (n <= sizeof small) {
            std::copy(key.begin(), key.end(), small);
            std::copy(suffix.begin(), suffix.end(), small + key.size());
            text = std::string_view(small, n);
        } else {
            large.assign(key).append(suffix);
            text = large;
        }
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
    operator std::string_view() const { return text; }

private:
    char small[96];
    std::string large;
    std::string_view text;
};

TamperCheckedStore::SaltPicker UniformSaltPicker() {
    return [rng = std::mt19937(std::random_device{}())]() mutable {
        return std::uniform_int_distribution<int>(0, TamperCheckedStore::SALT_COUNT - 1)(rng);
    };
}

}  // namespace

TamperCheckedStore::TamperCheckedStore(KeyValueStore& store, std::string privateText, Salts salts)
    : TamperCheckedStore(store, std::move(privateText), std::move(salts), UniformSaltPicker()) {}

// The store is held by reference and must outlive this object.
TamperCheckedStore::TamperCheckedStore(KeyValueStore& store, std::string privateText, Salts salts,
                                       SaltPicker picker)
    : store(store),
      privateText(std::move(privateText)),
      salts(std::move(salts)),
      pickSalt(picker ? std::move(picker) : UniformSaltPicker()) {}

void TamperCheckedStore::SetInt(std::string_view key, int32_t value) {
    // Opened before the first write, so that the value and both entries from WriteCheck share one
    // group; a new value beside an old check would read as the default.
    WriteGroup group(store);
    store.SetInt(key, value);
    WriteCheck(key, TYPE_INT, std::to_string(value));
}

void TamperCheckedStore::SetString(std::string_view key, std::string_view value) {
    WriteGroup group(store);
    store.SetString(key, value);
    WriteCheck(key, TYPE_STRING, value);
}

int32_t TamperCheckedStore::GetInt(std::string_view key, int32_t defaultValue) {
    const int32_t value = store.GetInt(key);
    return CheckHolds(key, TYPE_INT, std::to_string(value)) ? value : defaultValue;
}

std::string TamperCheckedStore::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value = store.GetString(key);
    return CheckHolds(key, TYPE_STRING, value) ? value : std::string(defaultValue);
}

void TamperCheckedStore::WriteCheck(std::string_view key, std::string_view typeWord,
                                    std::string_view valueText) {
    const int picked = pickSalt();
    assert(picked >= 0 && picked < SALT_COUNT && "salt picker out of range");
    // With NDEBUG the assert is gone, and the clamp alone keeps the index in range: a picked 7
    // becomes 2.
    const int saltIndex = std::clamp(picked, 0, SALT_COUNT - 1);
    store.SetString(Joined(key, CHECK_SUFFIX), Digest(typeWord, saltIndex, valueText));
    store.SetInt(Joined(key, SALT_INDEX_SUFFIX), saltIndex);
}

bool TamperCheckedStore::CheckHolds(std::string_view key, std::string_view typeWord,
                                    std::string_view valueText) {
    // The index is validated before it selects a salt: an edited index must read as the
    // default, not reach past the table.
    const int32_t saltIndex = store.GetInt(Joined(key, SALT_INDEX_SUFFIX));
    if (saltIndex < 0 || saltIndex >= SALT_COUNT) return false;
    const Joined checkKey(key, CHECK_SUFFIX);
    if (!store.Has(checkKey)) return false;
    const std::string expected = Digest(typeWord, saltIndex, valueText);
    return !expected.empty() && store.GetString(checkKey) == expected;
}

std::string TamperCheckedStore::Digest(std::string_view typeWord, int saltIndex,
                                       std::string_view valueText) const {
    // SetInt of -5 with salt index 1 digests "int_<private>_<salts[1]>_-5".
    std::string checkText(typeWord);
    checkText.append("_")
        .append(privateText)
        .append("_")
        .append(salts.at(saltIndex))
        .append("_")
        .append(valueText);
    return Md5Hex(checkText);
}

}  // namespace eng
