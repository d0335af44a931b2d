// Debug log and structured trace. Debug lines go to stderr (unless silenced), to every
// recorder, and into the trace. Trace events carry the game-clock time and frame number.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

class Log {
public:
    using Sink = std::function<void(const std::string&)>;
    // The game's own debug lines, text exactly as given.
    static void Debug(std::string_view text);
    // Engine messages: one line tagged by subsystem, e.g. Engine("prefs", "...") -> "[prefs] ...".
    static void Engine(std::string_view subsystem, std::string_view text);
    // The same for a fact of this machine's devices (no game controller): on stderr only, never in
    // the trace, which holds what the run did wherever it ran, so that a window run's trace is
    // the same as its headless replay's.
    static void Device(std::string_view subsystem, std::string_view text);
    static int AddRecorder(Sink sink);
    static void RemoveRecorder(int id);
    static void SetEchoDebugToStderr(bool on);
};

class Trace {
public:
    using Sink = std::function<void(const nlohmann::json&)>;
    // Sends {"t": time, "frame": n, "kind": kind, ...fields} to every sink. Cheap when no sink.
    static void Emit(std::string_view kind, nlohmann::json fields = nlohmann::json::object());
    static bool Active();
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // The clock the stamps come from; set by the engine.
    static void SetClock(std::function<std::pair<double, int64_t>()> clock);
};

}  // namespace eng
