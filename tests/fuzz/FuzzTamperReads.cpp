// Hostile stored values under the tamper check: a value, its digest and its salt index edited to
// anything, of either kind. A read gives the stored value only when its digest holds for it,
// otherwise the default; it never crashes or reaches past the salt table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/prefs/MemoryStore.h"
#include "engine/prefs/TamperCheckedStore.h"
#include "tests/support/Md5Hex.h"

namespace {

const char* const PRIVATE_TEXT = "fuzzprivate";
const eng::TamperCheckedStore::Salts SALTS = {"alpha", "be", "gammaray"};

bool Holds(eng::MemoryStore& raw, const std::string& key, const std::string& type, const std::string& value) {
    const std::string check = key + std::string(eng::TamperCheckedStore::CHECK_SUFFIX);
    const int32_t salt = raw.GetInt(key + std::string(eng::TamperCheckedStore::SALT_INDEX_SUFFIX));
    if (salt < 0 || salt >= eng::TamperCheckedStore::SALT_COUNT || !raw.Has(check)) return false;
    return raw.GetString(check) == testing_support::Md5Hex(type + "_" + PRIVATE_TEXT + "_" +
                                                           SALTS[static_cast<size_t>(salt)] + "_" + value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    eng::MemoryStore raw;
    int writes = 0;
    eng::TamperCheckedStore checked(raw, PRIVATE_TEXT, SALTS,
                                    [&] { return writes++ % eng::TamperCheckedStore::SALT_COUNT; });
    const std::string key = in.ConsumeBool() ? "Coins" : in.ConsumeRandomLengthString(16);
    const std::string entries[] = {key, key + std::string(eng::TamperCheckedStore::CHECK_SUFFIX),
                                   key + std::string(eng::TamperCheckedStore::SALT_INDEX_SUFFIX)};
    // Start from an honest write, then let the input edit the entries.
    if (in.ConsumeBool())
        checked.SetInt(key, in.ConsumeIntegral<int32_t>());
    else
        checked.SetString(key, in.ConsumeRandomLengthString(64));
    while (in.remaining_bytes() > 0) {
        const std::string& target = entries[in.ConsumeIntegralInRange<size_t>(0, 2)];
        switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0:
                raw.SetInt(target, in.ConsumeIntegral<int32_t>());
                break;
            case 1:
                raw.SetString(target, in.ConsumeRandomLengthString(48));
                break;
            default:
                raw.DeleteKey(target);
                break;
        }
    }
    const int32_t intDefault = -7;
    const int32_t gotInt = checked.GetInt(key, intDefault);
    const int32_t storedInt = raw.GetInt(key);
    const bool intHolds = Holds(raw, key, "int", std::to_string(storedInt));
    if (intHolds ? gotInt != storedInt : gotInt != intDefault) std::abort();

    const std::string textDefault = "default";
    const std::string gotText = checked.GetString(key, textDefault);
    const std::string storedText = raw.GetString(key);
    const bool textHolds = Holds(raw, key, "string", storedText);
    if (textHolds ? gotText != storedText : gotText != textDefault) std::abort();

    // Whatever was there, an honest write reads back.
    const std::string value = in.ConsumeRandomLengthString(32) + std::string(1, '\0') + "tail";
    checked.SetString(key, value);
    if (checked.GetString(key, textDefault) != value) std::abort();
    return 0;
}
