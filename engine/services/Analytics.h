// The analytics client: named events, optionally with one integer parameter.
#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct AnalyticsEvent {
    double time = 0;  // game-clock seconds when logged (0 with no engine running)
    std::string name;
    std::string parameter;  // empty for an event without parameter
    std::optional<int> value;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, std::string_view parameter, int value) = 0;
};

// Appends every event as one JSON line {"time","utc","name"[,"parameter","value"]} to a file,
// sends it to the trace (kind "analytics") and to every recorder. Each line is flushed as it is
// written, so a crash loses no logged event. A file that cannot be opened is reported once on
// stderr; the events still reach the trace and the recorders.
class AnalyticsClient : public Analytics {
public:
    using Recorder = std::function<void(const AnalyticsEvent&)>;

    // An empty path keeps no file.
    explicit AnalyticsClient(std::filesystem::path file = {});
    ~AnalyticsClient() override;
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, std::string_view parameter, int value) override;

    int AddRecorder(Recorder recorder);
    void RemoveRecorder(int id);
    const std::filesystem::path& File() const { return file; }

    // The JSON line written for an event (without the line break).
    static std::string ToJsonLine(const AnalyticsEvent& event, std::string_view utc);

private:
    void Record(AnalyticsEvent event);

    std::filesystem::path file;
    std::FILE* out = nullptr;
    bool openFailed = false;
    std::map<int, Recorder> recorders;
    int nextRecorder = 1;
};

}  // namespace eng
