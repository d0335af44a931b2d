// Match events for the run's trace: {"kind": "match", "event": ..., ...}. Free when no trace is
// written: pass the fields as a function that builds them, and nothing is built unless a trace
// listens (a match must not allocate for a trace nobody reads).
#pragma once
#include <concepts>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace eng {
class GameObject;
}

namespace kurvo {

// A car's "scale" (its world scale, which knock-outs grow) and "mass" (its body's), for the trace.
nlohmann::json CarSizeFields(const eng::GameObject& car);

inline void MatchEvent(std::string_view event, nlohmann::json fields) {
    if (!eng::Trace::Active()) return;
    fields["event"] = event;
    eng::Trace::Emit("match", std::move(fields));
}

// (An empty json object is itself a heap allocation.)
inline void MatchEvent(std::string_view event) {
    if (eng::Trace::Active()) MatchEvent(event, nlohmann::json::object());
}

template <std::invocable MakeFields>
void MatchEvent(std::string_view event, MakeFields&& makeFields) {
    if (!eng::Trace::Active()) return;
    MatchEvent(event, nlohmann::json(std::forward<MakeFields>(makeFields)()));
}

}  // namespace kurvo
