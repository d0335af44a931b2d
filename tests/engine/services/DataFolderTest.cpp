/*
 * Checks how the data folder is chosen from the flag and the environment, and how it is created.
 * The choice is tested by overriding XDG_DATA_HOME and HOME for one case at a time.
 */
#include "engine/services/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Sets or clears an environment variable for the scope, restoring it afterwards.
class EnvOverride {
public:
    // Keeps the name as a pointer, so it must outlive the object; the literals used here do. The
    // old value is copied before setenv, which may invalidate what getenv returned.
    EnvOverride(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        // No value removes the variable, while an empty string leaves it set but empty; the cases
        // below need both.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvOverride() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

// A relative or empty XDG path is passed over in favour of HOME, and with neither variable set the
// result is a relative folder.
TEST(DataFolder, ChoosesCommandLineThenXdgThenHome) {
    struct Case {
        const char* flag;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        const char* expected;
    } cases[] = {
        {"/given/dir", "/xdg", "/home/p", "/given/dir"},
        {"", "/xdg", "/home/p", "/xdg/kurvo"},
        {"", "relative/xdg", "/home/p", "/home/p/.local/share/kurvo"},
        {"", "", "/home/p", "/home/p/.local/share/kurvo"},
        {"", std::nullopt, std::nullopt, "kurvo-data"},
    };
    for (const Case& c : cases) {
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(eng::ResolveDataFolder(c.flag).string(), c.expected) << c.expected;
    }
}

TEST(DataFolder, EnsureCreatesNestedFoldersAndReportsFailure) {
    test::TempFolder dir;
    std::string error;
    EXPECT_TRUE(eng::EnsureDataFolder(dir / "a/b/kurvo", error));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/kurvo"));
    test::WriteFileBytes(dir / "file", "x");
    // The parent is a regular file, so no folder can be created under it.
    EXPECT_FALSE(eng::EnsureDataFolder(dir / "file" / "kurvo", error));
    EXPECT_NE(error.find("cannot create data folder"), std::string::npos);
}

}  // namespace
