/*
 * Tests a layer that stores each value as three entries in an underlying settings store: the
 * value, an MD5 check and the index of the salt used for it. The tests edit those entries behind
 * the layer's back and expect the caller's default whenever value, check and index no longer
 * agree. A picker function chooses the salt, and most cases fix it through the fixture so that the
 * digests are predictable.
 */
#include "engine/prefs/TamperCheckedStore.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/MemoryStore.h"
#include "tests/support/Md5Hex.h"

namespace {

using eng::TamperCheckedStore;
using testing_support::Md5Hex;

const std::string PRIVATE_TEXT = "abcdefghijk";
const TamperCheckedStore::Salts SALTS{"saltone", "salt", "saltthree0"};

// A layer whose next salt index is whatever the test puts in `nextSalt`.
struct Fixture {
    // The order of the members matters: the layer is built last, on the store and the picker's
    // variable declared before it. The picker captures this, so a Fixture must stay where it was
    // created.
    eng::MemoryStore store;
    int nextSalt = 0;
    TamperCheckedStore layer{store, PRIVATE_TEXT, SALTS, [this] { return nextSalt; }};
};

// Builds the text that is digested, apart from the layer's own code. The integer 130 with salt 1
// gives "int_abcdefghijk_salt_130". The type comes first, so the integer 5 and the text "5" get
// different checks.
std::string CheckText(const std::string& type, int salt, const std::string& value) {
    return type + "_" + PRIVATE_TEXT + "_" + SALTS[salt] + "_" + value;
}

TEST(TamperCheckedStore, StoredEntriesMatchAnIndependentDigestForEverySalt) {
    struct Case {
        bool isText;
        int32_t number;
        std::string text;
        std::string asText;  // the value as it appears in the check text
    };
    const std::vector<Case> cases = {
        {false, 130, "", "130"},
        {false, -1, "", "-1"},
        {false, 0, "", "0"},
        {false, INT32_MIN, "", "-2147483648"},
        {false, INT32_MAX, "", "2147483647"},
        {true, 0, "Player", "Player"},
        {true, 0, "name_with_under_scores", "name_with_under_scores"},
        {true, 0, "", ""},
        {true, 0, "Zo\xc3\xab \xe2\x80\x99", "Zo\xc3\xab \xe2\x80\x99"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> digests;
        for (int salt = 0; salt < TamperCheckedStore::SALT_COUNT; ++salt) {
            SCOPED_TRACE(c.asText + " salt " + std::to_string(salt));
            Fixture f;
            f.nextSalt = salt;
            if (c.isText) {
                f.layer.SetString("K", c.text);
                EXPECT_EQ(f.store.GetString("K"), c.text);
                // The default differs from all the stored texts, so even the empty one is shown to
                // be read back and not replaced.
                EXPECT_EQ(f.layer.GetString("K", "default"), c.text);
            } else {
                f.layer.SetInt("K", c.number);
                EXPECT_EQ(f.store.GetInt("K"), c.number);
                EXPECT_EQ(f.layer.GetInt("K", 77), c.number);
            }
            const std::string digest = f.store.GetString("K_encryption_check");
            EXPECT_EQ(digest, Md5Hex(CheckText(c.isText ? "string" : "int", salt, c.asText)));
            EXPECT_EQ(f.store.GetInt("K_used_key"), salt);
            // One value takes exactly three entries, and nothing else may be left in the store.
            EXPECT_EQ(f.store.Size(), 3u);
            digests.push_back(digest);
        }
        // The salt has to affect the digest. If it were ignored, all three would be equal and the
        // stored index would mean nothing.
        EXPECT_NE(digests[0], digests[1]);
        EXPECT_NE(digests[1], digests[2]);
    }
}

TEST(TamperCheckedStore, RestoringWithAnotherSaltRewritesTheCheck) {
    Fixture f;
    f.nextSalt = 0;
    f.layer.SetInt("Coins", 130);
    const std::string first = f.store.GetString("Coins_encryption_check");
    f.nextSalt = 2;
    // The value is unchanged but the salt is not, so the check and the index must both be written
    // again. Skipping the write because 130 is already there would fail here.
    f.layer.SetInt("Coins", 130);
    EXPECT_NE(f.store.GetString("Coins_encryption_check"), first);
    EXPECT_EQ(f.store.GetInt("Coins_used_key"), 2);
    EXPECT_EQ(f.layer.GetInt("Coins", 0), 130);
}

TEST(TamperCheckedStore, AnyBrokenEntryReadsAsTheDefaultAndIsLeftAlone) {
    using Edit = std::function<void(eng::MemoryStore&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    const std::vector<Case> cases = {
        {"never stored",
         [](eng::MemoryStore& s) {
             s.DeleteKey("Coins");
             s.DeleteKey("Coins_encryption_check");
             s.DeleteKey("Coins_used_key");
         }},
        {"value edited", [](eng::MemoryStore& s) { s.SetInt("Coins", 99999); }},
        {"value removed", [](eng::MemoryStore& s) { s.DeleteKey("Coins"); }},
        {"check removed", [](eng::MemoryStore& s) { s.DeleteKey("Coins_encryption_check"); }},
        {"check altered",
         [](eng::MemoryStore& s) { s.SetString("Coins_encryption_check", std::string(32, '0')); }},
        {"check in upper case",
         [](eng::MemoryStore& s) {
             // The same hexadecimal digits in capitals no longer match, as the check is compared
             // character by character.
             std::string upper = s.GetString("Coins_encryption_check");
             for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             s.SetString("Coins_encryption_check", upper);
         }},
        {"salt index 3", [](eng::MemoryStore& s) { s.SetInt("Coins_used_key", 3); }},
        {"salt index -1", [](eng::MemoryStore& s) { s.SetInt("Coins_used_key", -1); }},
        {"salt index moved to another salt", [](eng::MemoryStore& s) { s.SetInt("Coins_used_key", 2); }},
        {"salt index removed", [](eng::MemoryStore& s) { s.DeleteKey("Coins_used_key"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.nextSalt = 1;  // so that a removed index (read as 0) points at the wrong salt
        f.layer.SetInt("Coins", 130);
        f.layer.SetString("Name", "Ana");
        c.edit(f.store);
        // Noted after the edit, to show that a failed read neither repairs nor deletes the
        // entries.
        const std::string checkBefore = f.store.GetString("Coins_encryption_check");
        const int32_t valueBefore = f.store.GetInt("Coins");
        // The default 7 is neither the stored 130, the edited 99999 nor the 0 of a missing
        // integer, so it can only come from the layer rejecting the entry.
        EXPECT_EQ(f.layer.GetInt("Coins", 7), 7);
        EXPECT_EQ(f.store.GetString("Coins_encryption_check"), checkBefore);
        EXPECT_EQ(f.store.GetInt("Coins"), valueBefore);
        EXPECT_EQ(f.layer.GetString("Name", "x"), "Ana");  // other keys are unaffected
    }
}

TEST(TamperCheckedStore, ValuesFromABuildWithOtherSecretsReadAsDefaults) {
    eng::MemoryStore store;
    // No picker is passed here, so the layer chooses the salts itself and the test cannot know
    // which ones were used.
    TamperCheckedStore writer(store, PRIVATE_TEXT, SALTS);
    writer.SetInt("Coins", 130);
    writer.SetString("Name", "Ana");

    struct Case {
        const char* what;
        std::string privateText;
        TamperCheckedStore::Salts salts;
    };
    // Because any salt may have been picked, the second case changes all three. If one were left
    // as it was, values written with it would still pass.
    const std::vector<Case> cases = {
        {"private text", "zbcdefghijk", SALTS},
        {"salt table", PRIVATE_TEXT, {"saltonX", "salX", "saltthreeX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TamperCheckedStore reader(store, c.privateText, c.salts);
        EXPECT_EQ(reader.GetInt("Coins", 0), 0);
        EXPECT_EQ(reader.GetString("Name", "Player"), "Player");
    }
    // The right secrets still read 130, so the two failed readers left the entries untouched.
    EXPECT_EQ(TamperCheckedStore(store, PRIVATE_TEXT, SALTS).GetInt("Coins", 0), 130);
}

// Records the calls reaching the settings store, to show that a write is one group.
class RecordingStore : public eng::MemoryStore {
public:
    // Calls in the order they arrive. Each override notes its call and then passes it on, so the
    // store still behaves like the one it extends.
    std::vector<std::string> calls;
    void SetInt(std::string_view key, int32_t value) override {
        calls.push_back("int " + std::string(key));
        MemoryStore::SetInt(key, value);
    }
    void SetString(std::string_view key, std::string_view value) override {
        calls.push_back("text " + std::string(key));
        MemoryStore::SetString(key, value);
    }
    void BeginGroup() override {
        calls.push_back("begin");
        MemoryStore::BeginGroup();
    }
    void CommitGroup() override {
        calls.push_back("commit");
        MemoryStore::CommitGroup();
    }
};

TEST(TamperCheckedStore, EachWriteIsOneGroupOfThreeEntries) {
    RecordingStore store;
    TamperCheckedStore layer(store, PRIVATE_TEXT, SALTS);
    layer.SetInt("Coins", 5);
    layer.SetString("Name", "Ana");
    // The order is fixed: value, check, index, all between one begin and one commit. A value
    // stored without its check would read as the default, so the three must reach the store
    // together.
    const std::vector<std::string> expected = {
        "begin", "int Coins", "text Coins_encryption_check", "int Coins_used_key", "commit",
        "begin", "text Name", "text Name_encryption_check",  "int Name_used_key",  "commit",
    };
    EXPECT_EQ(store.calls, expected);
}

TEST(TamperCheckedStore, DefaultPickerUsesEverySalt) {
    eng::MemoryStore store;
    TamperCheckedStore layer(store, PRIVATE_TEXT, SALTS);
    std::array<int, TamperCheckedStore::SALT_COUNT> seen{};
    // A uniform draw misses one of three indices in 300 tries with odds below 1e-50.
    for (int i = 0; i < 300; ++i) {
        // The same key is written in every round, so its index entry shows the salt picked for
        // this round.
        layer.SetInt("K", i);
        const int32_t salt = store.GetInt("K_used_key");
        ASSERT_GE(salt, 0);
        ASSERT_LT(salt, TamperCheckedStore::SALT_COUNT);
        ++seen[salt];
        // Only values from 0 to 299 are stored, so -1 would mean that the layer rejected its own
        // entry.
        ASSERT_EQ(layer.GetInt("K", -1), i);
    }
    for (int count : seen) EXPECT_GT(count, 0);
}

}  // namespace
