/*
 * Checks the in-memory settings store: a read falls back to 0 or empty text when the key is absent
 * or holds the other kind, and groups count how deeply they are nested.
 */
#include "engine/prefs/MemoryStore.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryStore, MissingAndOtherKindReadAsEmpty) {
    eng::MemoryStore store;
    EXPECT_EQ(store.GetInt("a"), 0);
    EXPECT_EQ(store.GetString("a"), "");
    EXPECT_FALSE(store.Has("a"));

    store.SetInt("a", -5);
    store.SetString("b", "x_y");
    EXPECT_EQ(store.GetInt("a"), -5);
    EXPECT_EQ(store.GetString("b"), "x_y");
    EXPECT_EQ(store.GetString("a"), "");
    EXPECT_EQ(store.GetInt("b"), 0);

    // A key holds one value of one kind, so the text replaces the integer and -5 is gone.
    store.SetString("a", "now text");
    EXPECT_EQ(store.GetInt("a"), 0);
    EXPECT_EQ(store.GetString("a"), "now text");

    store.DeleteKey("a");
    store.DeleteKey("never there");
    EXPECT_FALSE(store.Has("a"));
    EXPECT_TRUE(store.Has("b"));
}

TEST(MemoryStore, GroupsNest) {
    eng::MemoryStore store;
    {
        eng::WriteGroup outer(store);
        {
            eng::WriteGroup inner(store);
            EXPECT_EQ(store.GroupDepth(), 2);
        }
        EXPECT_EQ(store.GroupDepth(), 1);
    }
    EXPECT_EQ(store.GroupDepth(), 0);
}

}  // namespace
