/*
 * Checks that a set of fake services takes over on construction and hands back to the previous set
 * when its scope ends.
 */
#include "engine/services/Services.h"

#include <gtest/gtest.h>

#include "tests/support/FakeServices.h"

namespace {

TEST(Services, ScopedSetsNestAndRestore) {
    // Needs a clean start: no earlier test may leave services installed.
    EXPECT_EQ(eng::Services::Installed().analytics, nullptr);
    test::FakeServices outer;
    eng::Services::AnalyticsClient().LogEvent("GameOpened");
    {
        test::FakeServices inner;
        eng::Services::AnalyticsClient().LogEvent("GameOver");
        eng::Services::Vibrator().Vibrate(30);
        EXPECT_EQ(inner.analytics.events.size(), 1u);
        EXPECT_EQ(inner.vibration.requests, std::vector<int64_t>{30});
    }
    eng::Services::AnalyticsClient().LogEvent("CarPurchased", "CarIndex", 7);
    // GameOpened and CarPurchased; GameOver went to the inner set alone.
    ASSERT_EQ(outer.analytics.events.size(), 2u);
    EXPECT_EQ(outer.analytics.events[1].value, 7);
    EXPECT_TRUE(outer.vibration.requests.empty());
}

}  // namespace
