// Recorded runs: the seed, the flags that shape the run, the stored progress it started from,
// and the input of every frame. Playing a tape back gives the same run, frame for frame.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/OutputFile.h"
#include "engine/input/Input.h"

namespace kurvo {

// The stored progress a run starts from, read and written through the game's own storage.
nlohmann::json CaptureProgress();
void RestoreProgress(const nlohmann::json& progress);

// One frame's input as the engine polled it.
struct TapeFrame {
    bool held = false;
    float x = 0, y = 0;
    bool back = false;
    std::string text;
    bool endEdit = false;
    bool backspace = false;
};

class TapeWriter {
public:
    // Writes the header at once; false with a message when the file cannot be written.
    bool Open(const std::string& path, const nlohmann::json& header, std::string& error);
    void Write(const eng::InputState& polled);
    bool Failed() const { return out.Failed(); }
    const std::string& Error() const { return out.Error(); }
    // Writes out the rest of the file; false when any of it was lost.
    bool Close() { return out.Close(); }

private:
    OutputFile out;
};

struct Tape {
    nlohmann::json header;
    std::vector<TapeFrame> frames;
};

// Reads a tape; nothing with a message naming the line when the file is not one.
std::optional<Tape> ReadTape(const std::string& path, std::string& error);

// Feeds a tape's frames into a scripted input, one per poll; once the tape ends the pointer
// stays up.
class TapePlayer {
public:
    explicit TapePlayer(const Tape& t) : tape(t) {}
    void Poll(eng::ScriptedInput& input);
    bool Finished() const { return next >= tape.frames.size(); }

private:
    const Tape& tape;
    size_t next = 0;
};

}  // namespace kurvo
