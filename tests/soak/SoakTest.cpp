// Many matches in a row, headless, with what must hold between matches checked after each one
// (--check-invariants). The suite plays a bounded soak; docs/reliability.md gives the long one.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

TEST(Soak, MonkeyAndBotMatchesKeepEveryInvariantAndFlatMemory) {
    const int MATCHES = 20;
    for (const char* player : {"--monkey", "--bot"}) {
        SCOPED_TRACE(player);
        test::TempFolder dir;
        test::KurvoRun run =
            test::RunKurvo(std::string("--headless --check-invariants ") + player + " --matches " +
                               std::to_string(MATCHES) + " --seed 11 --data-dir " + dir.Path().string(),
                           (dir / "err").string());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("invariant broken"), std::string::npos) << run.err;
        const nlohmann::json summary = nlohmann::json::parse(run.out);
        EXPECT_EQ(summary["matches"], MATCHES);
        EXPECT_EQ(summary["invariants_checked"], MATCHES);
        EXPECT_EQ(summary["invariants_broken"], 0);
        std::printf("%s: %d matches, %lld frames, %.0f game seconds, %.1f wall seconds\n", player, MATCHES,
                    summary["frames"].get<long long>(), summary["game_seconds"].get<double>(),
                    summary["wall_seconds"].get<double>());
        // The sanitizers hold freed memory back on purpose, so only a plain build says whether it grows.
        const auto& rss = summary["resident_kb"];
        ASSERT_EQ(rss.size(), static_cast<size_t>(MATCHES));
        const double early = rss[MATCHES / 4].get<double>(), late = rss[MATCHES - 1].get<double>();
        std::printf("%s: resident %.0f kB after match %d, %.0f kB after match %d\n", player, early,
                    MATCHES / 4 + 1, late, MATCHES);
        if (!SANITIZED) {
            EXPECT_LE(late, early * 1.10);
        }
        // What is still allocated must not grow with the matches played, in every build; this is
        // how a sanitized run, whose resident memory grows on purpose, shows a leak that is still
        // referenced (a list that only ever grows) and so never reaches the leak report at exit.
        const auto& heap = summary["heap_kb"];
        ASSERT_EQ(heap.size(), static_cast<size_t>(MATCHES));
        EXPECT_EQ(summary["freed_memory_held"].get<bool>(), SANITIZED);
        const double heapEarly = heap[MATCHES / 4].get<double>(), heapLate = heap[MATCHES - 1].get<double>();
        std::printf("%s: live heap %.0f kB after match %d, %.0f kB after match %d\n", player, heapEarly,
                    MATCHES / 4 + 1, heapLate, MATCHES);
        EXPECT_GT(heapEarly, 0.0);
        EXPECT_LE(heapLate, heapEarly * 1.10);
    }
}

}  // namespace
