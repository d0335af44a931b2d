/*
 * Passes each engine trace event to the file and the listener, and turns text changes into such
 * events while it lives.
 */
#include "app/RunTrace.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace kurvo {

RunTrace::RunTrace(const std::string& path, Listener l) : listener(std::move(l)) {
    if (!path.empty() && !out.Open(path, "trace", error)) {
        ok = false;
        return;
    }
    sink = eng::Trace::AddSink([this](const nlohmann::json& event) {
        if (out.IsOpen()) {
            // Invalid UTF-8 is replaced, since dump would otherwise throw in the middle of a run.
            std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            line += '\n';
            out.Write(line);
        }
        if (listener) listener(event);
    });
    eng::ui::Text::SetChangeHook([](const std::string& path, const std::string& text) {
        eng::Trace::Emit("text", {{"path", path}, {"text", text}});
    });
}

RunTrace::~RunTrace() {
    eng::ui::Text::SetChangeHook({});
    // Still 0 when the file could not be opened and no sink was added.
    if (sink) eng::Trace::RemoveSink(sink);
}

}  // namespace kurvo
