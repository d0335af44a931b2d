// Paths that are not files, opened by the one check every file of the game goes through: refused at
// once with what they are, never waited on.
#include "engine/core/FileCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"
#include "engine/render/Bitmap.h"
#include "tests/support/Deadline.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(FileCheck, OnlyFilesAndForOutputsDevicesAreOpened) {
    const test::Deadline deadline(60);  // a pipe opened the plain way would wait here for ever
    test::TempFolder dir;
    test::WriteFileBytes(dir / "file", "kept");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_symlink(dir / "file", dir / "link-to-file");
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
    struct Case {
        fs::path path;
        eng::FileUse use;
        const char* refusal;  // nullptr: opened
    } cases[] = {
        {dir / "file", eng::FileUse::Game, nullptr},
        {dir / "link-to-file", eng::FileUse::Game, nullptr},
        {dir / "missing", eng::FileUse::Game, nullptr},
        {dir / "folder", eng::FileUse::Game, "folder"},
        {dir / "pipe", eng::FileUse::Game, "named pipe"},
        {dir / "link-to-pipe", eng::FileUse::Game, "named pipe"},
        {"/dev/null", eng::FileUse::Game, "device"},
        {"/dev/null", eng::FileUse::Output, nullptr},
        {dir / "pipe", eng::FileUse::Output, "named pipe"},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"r", "a"}) {
            SCOPED_TRACE(c.path.string() + " " + mode);
            if (c.path.filename() == "missing" && mode[0] == 'r') continue;
            EXPECT_EQ(eng::NotAFile(c.path, c.use).empty(), c.refusal == nullptr);
            std::string error;
            std::FILE* f = eng::OpenFile(c.path, mode, c.use, error);
            EXPECT_EQ(f != nullptr, c.refusal == nullptr) << error;
            if (f) std::fclose(f);
            if (c.refusal) {
                EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            }
        }
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "file"), "kept") << "appending to a file writes nothing by itself";

    // The screenshot and the sound dump are outputs the player names: a pipe there is refused too.
    std::string error;
    eng::Bitmap image;
    image.width = image.height = 1;
    image.rgba.assign(4, 255);
    EXPECT_FALSE(eng::WritePng((dir / "pipe").string(), image, error));
    EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
    EXPECT_NE(eng::WriteWav(eng::AudioClip("click", 1, std::vector<float>(16, 0.0f)), dir / "pipe")
                  .find("named pipe"),
              std::string::npos);
}

}  // namespace
