/*
 * Sends log lines and trace events to whatever outputs are registered in one process-wide state. A
 * debug line goes to stderr while echo is on, then to the recorders, then out as a trace event. An
 * engine line is printed whatever the echo setting and reaches the trace, but no recorder. Sinks
 * run synchronously, in ascending id order.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace eng {
namespace {
struct LogState {
    std::map<int, Log::Sink> recorders;
    std::map<int, Trace::Sink> traceSinks;
    std::function<std::pair<double, int64_t>()> clock;
    // Recorders and trace sinks share this counter, so an id of one kind never matches an entry of
    // the other.
    int nextId = 1;
    bool echo = true;
};
// Built on first use, so a static initializer elsewhere can already log.
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

// The text is copied into a string only for a recorder or the trace: printing needs none.
// (Printing stops at a NUL byte either way, as it always has.)
void Log::Debug(std::string_view text) {
    LogState& s = State();
    if (s.echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    if (s.recorders.empty() && !Trace::Active()) return;
    std::string line(text);
    // A recorder must not remove itself from inside this call: the loop still stands on its map
    // entry.
    for (auto& [id, sink] : s.recorders) sink(line);
    if (Trace::Active()) Trace::Emit("log", {{"text", line}});
}

void Log::Engine(std::string_view subsystem, std::string_view text) {
    Device(subsystem, text);
    if (Trace::Active())
        Trace::Emit("engine", {{"text", "[" + std::string(subsystem) + "] " + std::string(text)}});
}

void Log::Device(std::string_view subsystem, std::string_view text) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(subsystem.size()), subsystem.data(),
                 static_cast<int>(text.size()), text.data());
}

int Log::AddRecorder(Sink sink) {
    int id = State().nextId++;
    State().recorders[id] = std::move(sink);
    return id;
}
void Log::RemoveRecorder(int id) {
    State().recorders.erase(id);
}
void Log::SetEchoDebugToStderr(bool on) {
    State().echo = on;
}

bool Trace::Active() {
    return !State().traceSinks.empty();
}

void Trace::Emit(std::string_view kind, nlohmann::json fields) {
    LogState& s = State();
    if (s.traceSinks.empty()) return;
    nlohmann::json e = nlohmann::json::object();
    auto [t, frame] = s.clock ? s.clock() : std::pair<double, int64_t>{0.0, 0};
    e["t"] = t;
    e["frame"] = frame;
    e["kind"] = std::string(kind);
    // Copied after the stamps, so a field named "t", "frame" or "kind" replaces the stamp.
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) e[k] = v;
    for (auto& [id, sink] : s.traceSinks) sink(e);
}

int Trace::AddSink(Sink sink) {
    int id = State().nextId++;
    State().traceSinks[id] = std::move(sink);
    return id;
}
void Trace::RemoveSink(int id) {
    State().traceSinks.erase(id);
}
void Trace::SetClock(std::function<std::pair<double, int64_t>()> clock) {
    State().clock = std::move(clock);
}

}  // namespace eng
