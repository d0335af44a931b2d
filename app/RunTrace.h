// The headless runner's record of a run: every trace event (debug lines, engine lines,
// analytics, screen switches, text changes, match events) as one JSON line each, stamped with
// the game-clock time and the frame. Nothing in a line depends on the wall clock, so the same
// seed and input give the same file byte for byte.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/OutputFile.h"

namespace kurvo {

class RunTrace {
public:
    using Listener = std::function<void(const nlohmann::json&)>;

    // An empty path writes no file; listeners still hear every event.
    explicit RunTrace(const std::string& path, Listener listener);
    ~RunTrace();
    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

    bool Ok() const { return ok; }
    // Each line reaches the file at once (the window's trace, which tests follow as it is written).
    void WriteLinesAtOnce() { out.WriteLinesAtOnce(); }
    // The file could not be opened, or a write to it failed.
    bool Failed() const { return !ok || out.Failed(); }
    const std::string& Error() const { return ok ? out.Error() : error; }
    // Writes out the rest of the file; false when any of it was lost.
    bool Close() { return ok && out.Close(); }

private:
    OutputFile out;
    int sink = 0;
    bool ok = true;
    std::string error;
    Listener listener;
};

}  // namespace kurvo
