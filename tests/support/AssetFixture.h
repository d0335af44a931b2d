// A throw-away assets folder for loader tests: write files, then load them through a library
// that is current while the fixture lives.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/assets/AssetLibrary.h"
#include "tests/support/Recorder.h"

namespace test {

struct AssetFixture : EngineFixture {
    std::filesystem::path root;
    std::unique_ptr<eng::AssetLibrary> library;

    AssetFixture() {
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("kurvo-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        library = std::make_unique<eng::AssetLibrary>(root);
    }
    ~AssetFixture() {
        library.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Path relative to the root, e.g. "templates/Car.json".
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path p = root / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void WriteAll(const std::map<std::string, std::string>& files) {
        for (auto& [p, t] : files) Write(p, t);
    }
};

}  // namespace test
