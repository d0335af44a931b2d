/*
 * Writes files of three sizes to a temporary folder, opens each through MappedFile and compares
 * Data and Size with what was written. A path that cannot be opened must give false, an error
 * naming it and null Data.
 */
#include "engine/core/MappedFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace eng {
namespace {

// The bytes read in place are the file's, whatever its size, and stay valid when the file is
// moved to another owner.
TEST(MappedFile, HoldsTheFilesBytes) {
    test::TempFolder folder;
    std::string big(300 * 1024 + 7, '\0');
    // i * 31 alone repeats every 256 bytes, which would make the 4096-byte blocks alike; adding i
    // / 4096 makes them differ, so a block read from the wrong place shows.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 4096);
    for (const std::string& content : {std::string(), std::string("ttcf\0\x01", 6), big}) {
        SCOPED_TRACE(content.size());
        const std::string path = (folder / "face.ttf").string();
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before Open.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        MappedFile file;
        std::string error;
        ASSERT_TRUE(file.Open(path, error)) << error;
        MappedFile moved = std::move(file);
        ASSERT_EQ(moved.Size(), content.size());
        if (!content.empty()) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.Data()), moved.Size()), content);
        }
    }
}

TEST(MappedFile, AMissingFileOrAFolderIsAnError) {
    test::TempFolder folder;
    for (const std::string& path : {(folder / "missing.ttf").string(), folder.Path().string()}) {
        MappedFile file;
        std::string error;
        EXPECT_FALSE(file.Open(path, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(file.Data(), nullptr);
    }
}

}  // namespace
}  // namespace eng
