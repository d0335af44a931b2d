#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/Event.h"

using Strings = std::vector<std::string>;

TEST(EventOrder, HandlersRunInSubscriptionOrderAndChangesDuringARaiseWaitForTheNext) {
    eng::Event<int> event;
    Strings log;
    int second = 0;
    auto add = [&](const std::string& name) {
        return event.Subscribe([&log, name](int v) { log.push_back(name + std::to_string(v)); });
    };
    add("a");
    second = event.Subscribe([&](int v) {
        log.push_back("b" + std::to_string(v));
        event.Unsubscribe(second);  // once only
        add("late");                // joins from the next raise on
    });
    int c = add("c");
    add("d");
    event.Raise(1);
    EXPECT_EQ(log, (Strings{"a1", "b1", "c1", "d1"}));
    log.clear();
    event.Unsubscribe(c);
    event.Raise(2);
    EXPECT_EQ(log, (Strings{"a2", "d2", "late2"}));
    EXPECT_EQ(event.HandlerCount(), 3u);
}

// A handler that removes one further down the list during a raise: the removed one is not called.
TEST(EventOrder, HandlerRemovedByAnEarlierOneIsNotCalled) {
    eng::Event<> event;
    Strings log;
    int victim = 0;
    event.Subscribe([&] {
        log.push_back("first");
        event.Unsubscribe(victim);
    });
    victim = event.Subscribe([&] { log.push_back("victim"); });
    event.Subscribe([&] { log.push_back("last"); });
    event.Raise();
    EXPECT_EQ(log, (Strings{"first", "last"}));
}
