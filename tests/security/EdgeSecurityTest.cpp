// The edges where data from outside the program comes in: asset paths, the player's name, the data
// folder flag, the rate link and the tamper check's secrets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KurvoConfig.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/prefs/SqliteStore.h"
#include "engine/prefs/TamperCheckedStore.h"
#include "game/data/DataStorage.h"
#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Single quotes for the test's own shell; the game itself never sees a shell.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(fs::relative(it->path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<fs::path> SourceFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"engine", "game", "app", "assets"})
        for (auto& e : fs::recursive_directory_iterator(fs::path(KURVO_SOURCE_ASSETS).parent_path() / folder))
            if (e.is_regular_file()) files.push_back(e.path());
    return files;
}

TEST(EdgeSecurity, AssetPathsNeverReachOutsideTheAssetsFolder) {
    eng::AssetLibrary library;
    const char* const hostile[] = {
        "@../../etc/passwd",
        "../../etc/passwd",
        "@/etc/passwd",
        "@materials/../../../etc/passwd",
        "@materials/..",
        "@materials/../materials/Env0Ground",
        "@templates/cars/ai/../../../../../../etc/hostname",
        "@materials//etc/passwd",
        "@materials/\\..\\..\\etc\\passwd",
        "@",
        "@materials/",
    };
    for (const char* path : hostile) {
        SCOPED_TRACE(path);
        eng::LoadResult<eng::Asset> r = library.Load(path);
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.badReference);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(library.LoadedCount(), 0u);

    // The same reference inside a template is refused with the file and the JSON path named.
    const nlohmann::json doc = {{"name", "Thief"}, {"children", {{{"base", "@../../etc/passwd"}}}}};
    eng::LoadResult<eng::Template> t = eng::Template::Parse(doc, "thief.json", library, false);
    ASSERT_FALSE(t);
    EXPECT_NE(t.error.find("thief.json"), std::string::npos) << t.error;
    EXPECT_NE(t.error.find("/children/0/base"), std::string::npos) << t.error;
}

// A name typed to break out of SQL, a shell or a path: it is kept as it was typed and shown as it
// is, and nothing it says happens.
TEST(EdgeSecurity, AHostilePlayerNameIsOnlyEverText) {
    test::TempFolder dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const std::string name = "Bob'); DROP TABLE entries;-- $(touch pwned1) `touch pwned2` ../../x %s%n";
    {
        eng::SqliteStore store(data / "settings.db");
        kurvo::DataStorage::Use(store);
        kurvo::DataStorage::StoreHumanPlayerName(name);
        kurvo::DataStorage::StoreEarnedCoins(75);
        kurvo::DataStorage::StoreGameFirstRunStatus(0);
        kurvo::DataStorage::Detach();
    }
    const fs::path trace = dir / "trace.jsonl";
    test::KurvoRun run = test::RunKurvo(
        "--headless --frames 600 --data-dir " + Quoted(data.string()) + " --trace " + Quoted(trace.string()),
        (dir / "err").string());
    ASSERT_EQ(run.status, 0) << run.err;

    // Shown in the main menu's name field as stored, cut to the field's length.
    bool shown = false;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json e = nlohmann::json::parse(line);
        const std::string text = e.value("text", "");
        if (e.value("kind", "") == "text" && text.size() >= 8 && name.rfind(text, 0) == 0) shown = true;
    }
    EXPECT_TRUE(shown);

    eng::SqliteStore store(data / "settings.db");
    kurvo::DataStorage::Use(store);
    EXPECT_EQ(kurvo::DataStorage::RetrieveHumanPlayerName(), name);
    EXPECT_EQ(kurvo::DataStorage::RetrieveEarnedCoins(), 75);
    kurvo::DataStorage::Detach();
    for (const fs::path& place : {dir.Path(), data, fs::current_path()}) {
        EXPECT_FALSE(fs::exists(place / "pwned1")) << place;
        EXPECT_FALSE(fs::exists(place / "pwned2")) << place;
    }
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "x"));
}

// The data folder is a path the player chose, taken literally: created as named, holding only the
// game's own files, and nothing in it or in its name is run.
TEST(EdgeSecurity, TheDataFolderFlagIsTakenLiterallyAndNothingRunsFromIt) {
    test::TempFolder dir;
    const fs::path data = dir / "my data $(touch pwned3) `touch pwned4`;touch pwned5" / "kurvo";
    // A file there named like a command, as if the folder were on the program's search path.
    fs::create_directories(data);
    const fs::path marker = dir / "ran";
    for (const char* command : {"xdg-open", "sh", "sqlite3"}) {
        std::ofstream(data / command) << "#!/bin/sh\ntouch " << marker.string() << "\n";
        fs::permissions(data / command, fs::perms::owner_all);
    }
    test::KurvoRun run = test::RunKurvo("--headless --bot --frames 120 --data-dir " + Quoted(data.string()),
                                        (dir / "err").string());
    (void)run;
    EXPECT_TRUE(fs::exists(data / "settings.db")) << run.err;
    EXPECT_FALSE(fs::exists(marker));
    for (const char* pwned : {"pwned3", "pwned4", "pwned5"}) {
        EXPECT_FALSE(fs::exists(dir / pwned));
        EXPECT_FALSE(fs::exists(fs::current_path() / pwned));
    }
    for (const std::string& file : FilesUnder(data)) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(file.rfind("settings.db", 0) == 0 || file == "analytics.jsonl" || file == "kurvo.lock" ||
                    file == "xdg-open" || file == "sh" || file == "sqlite3");
    }

    // A data folder that is a file: a message, and the run goes on in memory.
    const fs::path notFolder = dir / "plain-file";
    std::ofstream(notFolder) << "not a folder";
    test::KurvoRun blocked = test::RunKurvo("--headless --frames 30 --data-dir " + Quoted(notFolder.string()),
                                            (dir / "err2").string());
    EXPECT_EQ(blocked.status, 0) << blocked.err;
    EXPECT_NE(blocked.err.find("plain-file"), std::string::npos) << blocked.err;
    EXPECT_EQ(test::ReadFileBytes(notFolder), "not a folder");
}

// Nothing in the program starts another program but SDL's link opener; links never go to a shell.
TEST(EdgeSecurity, NoSourceStartsAProcessOrAShell) {
    const std::regex spawn(
        R"((^|[^A-Za-z_.>:])(system|popen|execl|execlp|execle|execv|execvp|execve|fork|posix_spawnp?)\s*\()");
    for (const fs::path& file : SourceFiles()) {
        if (file.extension() != ".cpp" && file.extension() != ".h") continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_FALSE(std::regex_search(line, spawn)) << file.string() << ":" << number << ": " << line;
    }
}

// The private text and the salts are build settings: in no source or asset file, and in nothing a
// run writes (trace, analytics, messages, replay).
TEST(EdgeSecurity, TheTamperSecretsAreBuildSettingsAndNeverWrittenOut) {
    std::vector<std::string> secrets = {kurvo::config::TAMPER_PRIVATE_TEXT};
    // A salt shorter than six letters is an ordinary word that may well occur in any text.
    for (const char* salt : kurvo::config::TAMPER_SALTS)
        if (std::string(salt).size() >= 6) secrets.push_back(salt);
    for (const fs::path& file : SourceFiles()) {
        const std::string bytes = test::ReadFileBytes(file);
        for (const std::string& secret : secrets)
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << file;
    }

    test::TempFolder dir;
    const fs::path data = dir / "data";
    test::KurvoRun run = test::RunKurvo(
        "--headless --bot --matches 1 --seed 3 --data-dir " + Quoted(data.string()) + " --trace " +
            Quoted((dir / "trace.jsonl").string()) + " --record " + Quoted((dir / "run.replay").string()),
        (dir / "err").string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = run.out + run.err + test::ReadFileBytes(dir / "trace.jsonl") +
                                test::ReadFileBytes(dir / "run.replay") +
                                test::ReadFileBytes(data / "analytics.jsonl");
    ASSERT_FALSE(written.empty());
    for (const std::string& secret : secrets) EXPECT_EQ(written.find(secret), std::string::npos) << secret;
}

}  // namespace
