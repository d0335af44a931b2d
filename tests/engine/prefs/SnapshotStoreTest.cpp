/*
 * Checks a settings store that keeps its values as one JSON text and hands that whole text to a
 * writer callback when they change. The tests record the accepted snapshots in a Storage and open
 * a second store on one of them to see what survived. Others open hand-written texts, damaged as a
 * whole or in a single entry, or let the writer refuse.
 */
#include "engine/prefs/SnapshotStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The snapshots a store handed to its writer, and whether the writer takes them.
struct Storage {
    std::vector<std::string> written;
    bool accepts = true;
    // The lambda holds a pointer to this Storage, so the Storage must outlive each store built on
    // it and must not be moved. Returning false tells the store that the snapshot was not kept.
    eng::SnapshotStore::Writer Writer() {
        return [this](const std::string& snapshot) {
            if (accepts) written.push_back(snapshot);
            return accepts;
        };
    }
};

TEST(SnapshotStore, WhatIsWrittenReadsBackFromTheSnapshot) {
    Storage storage;
    {
        eng::SnapshotStore store("", storage.Writer());
        store.SetInt("Coins", 250);
        store.SetInt("Low", INT32_MIN);
        store.SetString("HumanPlayerName", "Ana \"the\" Ñ");
        store.SetString("Empty", "");
        store.SetInt("Gone", 1);
        store.DeleteKey("Gone");
    }
    // Five sets and one delete make six. The first store is already destroyed here, so closing it
    // adds no seventh snapshot.
    ASSERT_EQ(storage.written.size(), 6u);  // every write outside a group is stored at once
    eng::SnapshotStore again(storage.written.back(), storage.Writer());
    EXPECT_TRUE(again.Damage().empty()) << again.Damage();
    EXPECT_EQ(again.GetInt("Coins"), 250);
    EXPECT_EQ(again.GetInt("Low"), INT32_MIN);
    EXPECT_EQ(again.GetString("HumanPlayerName"), "Ana \"the\" Ñ");
    // Only Has tells a stored empty text from a missing one, since GetString gives "" for both.
    EXPECT_TRUE(again.Has("Empty"));
    EXPECT_FALSE(again.Has("Gone"));
    // Missing values and values of the other kind read as the defaults.
    EXPECT_EQ(again.GetInt("HumanPlayerName"), 0);
    EXPECT_EQ(again.GetString("Coins"), "");
    EXPECT_EQ(again.GetInt("Nothing"), 0);
}

TEST(SnapshotStore, AGroupIsOneSnapshotWrittenAtTheOutermostCommit) {
    Storage storage;
    eng::SnapshotStore store("", storage.Writer());
    store.BeginGroup();
    store.SetInt("Coins", 10);
    store.BeginGroup();
    store.SetInt("Level", 2);
    store.CommitGroup();
    EXPECT_TRUE(storage.written.empty());
    store.SetInt("Wins", 3);
    store.CommitGroup();
    ASSERT_EQ(storage.written.size(), 1u);
    eng::SnapshotStore again(storage.written[0], storage.Writer());
    // 10 + 2 + 3 = 15: a value missing from the single snapshot would read as 0 and lower the sum.
    EXPECT_EQ(again.GetInt("Coins") + again.GetInt("Level") + again.GetInt("Wins"), 15);
    // A group that changed nothing writes nothing.
    store.BeginGroup();
    store.CommitGroup();
    EXPECT_EQ(storage.written.size(), 1u);
}

TEST(SnapshotStore, DamagedTextStartsOnDefaultsAndSaysWhy) {
    // The cases fail at successive depths: text that does not parse, an array instead of an
    // object, a marker of 2 instead of 1, then a good marker whose values are absent or an array.
    const struct {
        const char* stored;
        const char* why;
    } cases[] = {
        {"{\"kurvo-settings\":1,\"val", "not JSON"},
        {"[1,2]", "not a settings snapshot"},
        {"{\"kurvo-settings\":2,\"values\":{}}", "not a settings snapshot"},
        {"{\"kurvo-settings\":1}", "no values object"},
        {"{\"kurvo-settings\":1,\"values\":[1]}", "no values object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Storage storage;
        eng::SnapshotStore store(c.stored, storage.Writer());
        EXPECT_NE(store.Damage().find(c.why), std::string::npos) << store.Damage();
        EXPECT_FALSE(store.Has("Coins"));
        EXPECT_TRUE(storage.written.empty());  // the damaged text is not written over on opening
    }
}

TEST(SnapshotStore, AnEntryThatCannotBeReadIsDroppedAloneAndEveryOtherValueKept) {
    // Each entry is valid JSON but neither a text nor a 32-bit integer. Cutting a number to 32
    // bits would hide the error: 4294967296 would become 0 and -2147483649 would become
    // 2147483647.
    const char* const entries[] = {
        "1099511627776",  // 2^40
        "4294967296",    "18446744073709551615", "-2147483649", "1.5", "[\"x\"]", "{\"a\":1}", "true", "null",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        const std::string stored = std::string("{\"kurvo-settings\":1,\"values\":{\"Coins\":1250,") +
                                   "\"Foreign\":" + entry +
                                   ",\"HumanPlayerName\":\"Ana\",\"Low\":-2147483648}}";
        Storage storage;
        eng::SnapshotStore store(stored, storage.Writer());
        EXPECT_TRUE(store.Damage().empty()) << store.Damage();
        EXPECT_EQ(store.GetInt("Coins"), 1250);
        EXPECT_EQ(store.GetString("HumanPlayerName"), "Ana");
        EXPECT_EQ(store.GetInt("Low"), INT32_MIN);
        EXPECT_FALSE(store.Has("Foreign"));
        ASSERT_EQ(store.Dropped().size(), 1u);
        EXPECT_NE(store.Dropped()[0].find("\"Foreign\""), std::string::npos) << store.Dropped()[0];
        // The next write keeps what was read, without the dropped entry.
        store.SetInt("Wins", 1);
        ASSERT_EQ(storage.written.size(), 1u);
        eng::SnapshotStore again(storage.written[0], storage.Writer());
        EXPECT_TRUE(again.Dropped().empty());
        EXPECT_EQ(again.GetInt("Coins"), 1250);
        EXPECT_EQ(again.GetString("HumanPlayerName"), "Ana");
    }
}

TEST(SnapshotStore, ARefusedWriteKeepsTheSessionInMemoryAndSaysSoOnce) {
    Storage storage;
    storage.accepts = false;
    eng::SnapshotStore store("", storage.Writer());
    int told = 0;
    store.OnRefused([&] { ++told; });
    store.SetInt("Coins", 70);
    // This second refused write must still change the value in memory, but must not call the
    // listener again.
    store.SetInt("Coins", 80);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(store.Persistent());
    EXPECT_EQ(store.GetInt("Coins"), 80);
}

}  // namespace
