#include "app/RunTrace.h"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace kurvo {

RunTrace::RunTrace(const std::string& path, Listener l) : listener(std::move(l)) {
    if (!path.empty()) {
        out = std::fopen(path.c_str(), "wb");
        if (!out) {
            ok = false;
            error = "cannot write the trace file " + path + ": " + std::strerror(errno);
            return;
        }
    }
    sink = eng::Trace::AddSink([this](const nlohmann::json& event) {
        if (out) {
            const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
        }
        if (listener) listener(event);
    });
    eng::ui::Text::SetChangeHook([](const std::string& path, const std::string& text) {
        eng::Trace::Emit("text", {{"path", path}, {"text", text}});
    });
}

RunTrace::~RunTrace() {
    eng::ui::Text::SetChangeHook({});
    if (sink) eng::Trace::RemoveSink(sink);
    if (out) std::fclose(out);
}

}  // namespace kurvo
