// Match events for the run's trace: {"kind": "match", "event": ..., ...}. Free when no trace is written.
#pragma once
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace kurvo {

inline void MatchEvent(std::string_view event, nlohmann::json fields = nlohmann::json::object()) {
    if (!eng::Trace::Active()) return;
    fields["event"] = event;
    eng::Trace::Emit("match", std::move(fields));
}

}  // namespace kurvo
