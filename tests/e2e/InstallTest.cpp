// Installs the build into a fresh prefix and runs the installed game from there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Installs the build tree into a prefix under the temporary folder with cmake --install, checks
// the installed files and the desktop entry, then starts the installed program for a short
// headless run.
TEST(InstallTest, InstalledGameRunsWithItsAssetsDesktopEntryAndIcon) {
    // The process id keeps test processes running side by side out of each other's prefix.
    const fs::path prefix = fs::temp_directory_path() / ("kurvo-install-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    // The log lies beside the prefix, because the shell opens it before the install has created
    // that folder.
    const std::string install = "cmake --install \"" + std::string(KURVO_BUILD_DIR) + "\" --prefix \"" +
                                prefix.string() + "\" > \"" + (prefix.string() + ".log") + "\" 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;

    EXPECT_TRUE(fs::is_regular_file(prefix / "bin/kurvo"));
    EXPECT_TRUE(fs::is_directory(prefix / "share/kurvo/assets/scenes"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/kurvo.svg"));
    std::ifstream desktop(prefix / "share/applications/kurvo.desktop");
    std::stringstream entry;
    // If the desktop file is missing, entry stays empty and the three searches below fail.
    entry << desktop.rdbuf();
    EXPECT_NE(entry.str().find("Exec=kurvo"), std::string::npos);
    EXPECT_NE(entry.str().find("Icon=kurvo"), std::string::npos);
    EXPECT_NE(entry.str().find("Categories=Game;"), std::string::npos);

    // The installed program starts and plays from the prefix.
    const std::string run = "env -u KURVO_ASSETS \"" + (prefix / "bin/kurvo").string() +
                            "\" --headless --frames 120 --data-dir \"" + (prefix / "data").string() +
                            "\" > \"" + prefix.string() + ".run\" 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << run;
    fs::remove_all(prefix);
    // Both output files are outside the prefix, so remove_all does not reach them.
    fs::remove(prefix.string() + ".log");
    fs::remove(prefix.string() + ".run");
}

}  // namespace
