/*
 * Turns named events into records and delivers each to the file, the trace and the recorders. Both
 * LogEvent overloads build an AnalyticsEvent and hand it to Record, which stamps the game time,
 * appends a JSON line, emits the trace entry and then calls the recorders. The file is opened on
 * the first event; after a failed open or write it stays off for the rest of the client's life,
 * while the other two go on.
 */
#include "engine/services/Analytics.h"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/FileCheck.h"
#include "engine/core/Log.h"
#include "engine/core/UtcTime.h"

namespace eng {
namespace {
nlohmann::json Fields(const AnalyticsEvent& event) {
    nlohmann::json j = nlohmann::json::object();
    j["name"] = event.name;
    // The parameter is written only together with a value, so an event without one yields just its
    // name.
    if (event.value) {
        j["parameter"] = event.parameter;
        j["value"] = *event.value;
    }
    return j;
}

// Names come from game code, but a stray invalid UTF-8 byte must not throw from a log call.
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

AnalyticsClient::AnalyticsClient(std::filesystem::path path) : file(std::move(path)) {}

AnalyticsClient::~AnalyticsClient() {
    if (out) std::fclose(out);
}

void AnalyticsClient::LogEvent(std::string_view name) {
    AnalyticsEvent e;
    e.name = name;
    Record(std::move(e));
}

void AnalyticsClient::LogEvent(std::string_view name, std::string_view parameter, int value) {
    AnalyticsEvent e;
    e.name = name;
    e.parameter = parameter;
    e.value = value;
    Record(std::move(e));
}

std::string AnalyticsClient::ToJsonLine(const AnalyticsEvent& event, std::string_view utc) {
    nlohmann::json j = nlohmann::json::object();
    j["time"] = event.time;
    j["utc"] = std::string(utc);
    // The result needs a name of its own: items() refers to the object, and a temporary there
    // could be gone before the loop body runs.
    const nlohmann::json fields = Fields(event);
    for (auto& [k, v] : fields.items()) j[k] = v;
    return Dump(j);
}

void AnalyticsClient::Record(AnalyticsEvent event) {
    if (Engine::HasCurrent()) event.time = Engine::Current().clock.time;
    if (!file.empty() && !out && !openFailed) {
        std::string why;
        out = OpenFile(file, "a", FileUse::Game, why);
        if (!out) {
            openFailed = true;
            Log::Engine("analytics",
                        "cannot append to " + file.string() + " (" + why + "); events go to the trace only");
        }
    }
    if (out) {
        std::string line = ToJsonLine(event, UtcNow("%Y-%m-%dT%H:%M:%SZ"));
        line += '\n';
        // fputs may only fill the buffer, so a full disk can show first in fflush. The message
        // reads errno before fclose can change it.
        if (std::fputs(line.c_str(), out) < 0 || std::fflush(out) != 0) {
            Log::Engine("analytics", "writing to " + file.string() + " failed (" + std::strerror(errno) +
                                         "); events go to the trace only");
            std::fclose(out);
            out = nullptr;
            openFailed = true;
        }
    }
    if (Trace::Active()) Trace::Emit("analytics", Fields(event));
    // A recorder may remove itself while being called.
    auto snapshot = recorders;
    // A recorder removed by an earlier one in this loop still gets the current event, as the copy
    // holds it.
    for (auto& [id, recorder] : snapshot) recorder(event);
}

int AnalyticsClient::AddRecorder(Recorder recorder) {
    int id = nextRecorder++;
    recorders[id] = std::move(recorder);
    return id;
}

void AnalyticsClient::RemoveRecorder(int id) {
    recorders.erase(id);
}

}  // namespace eng
