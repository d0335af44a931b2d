// Recorded runs: the seed, the flags that shape the run, the stored progress it started from,
// and the input of every frame (with its step and screen size where they change). Playing a
// tape back gives the same run, frame for frame.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/OutputFile.h"
#include "engine/core/Input.h"

namespace eng {
class Engine;
}

namespace kurvo {

// The stored progress a run starts from, read and written through the game's own storage.
nlohmann::json CaptureProgress();
void RestoreProgress(const nlohmann::json& progress);

// One frame's input as the engine polled it, and the step the frame advanced the game by.
struct TapeFrame {
    bool held = false;
    float x = 0, y = 0;
    bool back = false;
    std::string text;
    bool endEdit = false;
    bool backspace = false;
    float step = 1.0f / 60.0f;
    int screenWidth = 1280, screenHeight = 720;
};

class TapeWriter {
public:
    // Writes the header at once; false with a message when the file cannot be written. Frames
    // carry their step and screen size only where these change, starting from the header's
    // frameTime and 1280x720.
    bool Open(const std::string& path, const nlohmann::json& header, std::string& error);
    void Write(const eng::InputState& polled, float step);
    bool Failed() const { return out.Failed(); }
    const std::string& Error() const { return out.Error(); }
    // Writes out the rest of the file; false when any of it was lost.
    bool Close() { return out.Close(); }

private:
    OutputFile out;
    float lastStep = 1.0f / 60.0f;
    int lastWidth = 1280, lastHeight = 720;
};

// Polls the input the game plays from and writes what the engine was given, with the frame's
// step, to a tape.
class RecordingInput : public eng::InputSource {
public:
    RecordingInput(const eng::Engine& engine, eng::InputSource& inner) : engine(engine), inner(inner) {}
    void Poll(eng::InputState& state) override;
    TapeWriter* writer = nullptr;

private:
    const eng::Engine& engine;
    eng::InputSource& inner;
};

// The frames of a tape, kept as runs of equal frames: an idle stretch of any length costs one
// entry, so a tape takes memory in proportion to its file.
class Tape {
public:
    nlohmann::json header;

    size_t FrameCount() const { return count; }
    // The frame at `index` (below FrameCount()).
    TapeFrame At(size_t index) const;
    // Whether the header says the tape was recorded in the window.
    bool FromWindow() const;

    void Append(const TapeFrame& frame);

private:
    struct Run {
        uint32_t first = 0;  // index of the run's first frame
        float x = 0, y = 0, step = 0;
        uint8_t switches = 0;
    };
    struct Change {
        uint32_t frame = 0;
        uint32_t a = 0, b = 0;  // the text's end in the pool, or the screen's width and height
    };
    std::deque<Run> runs;
    std::vector<Change> texts;  // frames that typed text, in order
    std::string textPool;
    std::vector<Change> screens;  // frames whose screen size differs from the one before
    size_t count = 0;
    uint32_t lastWidth = 1280, lastHeight = 720;
};

// The bounds a tape file is read within: longer lines and larger files are refused before
// they are read whole.
struct TapeLimits {
    static constexpr size_t MAX_LINE_BYTES = 64 * 1024;
    static constexpr uint64_t MAX_FILE_BYTES = 128ull * 1024 * 1024;
    // The header nests three deep; a line nested deeper is refused where it goes past this.
    static constexpr int MAX_LINE_DEPTH = 8;
};

// Reads a tape; nothing with a message naming the line when the file is not one.
std::optional<Tape> ReadTape(const std::string& path, std::string& error);

// Feeds a tape's frames into a scripted input, one per poll; once the tape ends the pointer
// stays up.
class TapePlayer {
public:
    explicit TapePlayer(const Tape& t) : tape(t) {}
    void Poll(eng::ScriptedInput& input);
    bool Finished() const { return next >= tape.FrameCount(); }
    // The frame the next poll plays.
    size_t Next() const { return next; }
    // The step of the frame the next poll plays (of the last frame once the tape has ended).
    float NextStep() const;

private:
    const Tape& tape;
    size_t next = 0;
};

}  // namespace kurvo
