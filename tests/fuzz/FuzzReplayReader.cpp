// A replay file is a file the player may pass in from anywhere: any bytes give a tape or a message
// naming the line, never a crash; a tape that is read plays in the game from the progress its
// header holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/InputTape.h"
#include "engine/prefs/MemoryStore.h"
#include "game/data/DataStorage.h"
#include "tests/fuzz/FuzzGame.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "kurvo-fuzz-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    const fs::path file = folder / "run.replay";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    std::optional<kurvo::Tape> tape = kurvo::ReadTape(file.string(), error);
    if (!tape && error.empty()) std::abort();
    if (tape) {
        // Playing it feeds every frame and then stops.
        eng::ScriptedInput input;
        kurvo::TapePlayer player(*tape);
        eng::InputState state;
        for (size_t i = 0; i <= tape->FrameCount() && !player.Finished(); ++i) {
            player.Poll(input);
            input.Poll(state);
        }
        if (!player.Finished()) std::abort();
        // As a replay run does: the recorded progress in memory, then the frames in the game.
        eng::MemoryStore progress;
        kurvo::DataStorage::Use(progress);
        if (auto it = tape->header.find("progress"); it != tape->header.end()) kurvo::RestoreProgress(*it);
        fuzz::PlayOnProgress(progress, folder / "data", &*tape);
    }
    return 0;
}
