/*
 * Builds the platform services on a temporary folder, uses them through the global Services
 * access, destroys them, and checks the files left behind and that a second instance reads the
 * stored setting.
 */
#include "engine/services/PlatformServices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/prefs/KeyValueStore.h"
#include "engine/services/Analytics.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(PlatformServices, InstallsServicesThatKeepTheirFilesInTheDataFolder) {
    test::TempFolder dir;
    test::EngineFixture fx;
    eng::PlatformServices::Options options;
    // Neither folder level exists yet, so the constructor has to create both.
    options.dataFolder = (dir / "nested" / "kurvo").string();
    {
        eng::PlatformServices platform(fx.engine, options);
        EXPECT_EQ(eng::Services::Installed().ads, &platform.Ads());
        eng::Services::Settings().SetString("HumanPlayerName", "Ana");
        eng::Services::AnalyticsClient().LogEvent("GameOpened");
    }
    EXPECT_EQ(eng::Services::Installed().settings, nullptr) << "uninstalled with its owner";
    EXPECT_TRUE(std::filesystem::exists(dir / "nested/kurvo/settings.db"));
    // Read only after the owner is destroyed, when its files have been written and closed.
    std::ifstream analytics(dir / "nested/kurvo/analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(analytics, line));
    EXPECT_NE(line.find("\"GameOpened\""), std::string::npos);

    // Same options and folder: the name can only come from what the first instance saved.
    eng::PlatformServices again(fx.engine, options);
    EXPECT_EQ(eng::Services::Settings().GetString("HumanPlayerName"), "Ana");
}

}  // namespace
