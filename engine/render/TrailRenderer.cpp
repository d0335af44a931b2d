/*
 * Records where its object has been as a list of timed points: once on enabling, to give the trail
 * a start, and then on each late frame, dropping expired points before a new one may be added.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"

namespace eng {

void TrailRenderer::OnEnable() {
    // Reserved once, so that recording never allocates during a match.
    points.reserve(static_cast<size_t>(std::max(maxPoints, 1)));
    Record();
}

void TrailRenderer::OnLateFrame() {
    Record();
}

void TrailRenderer::Record() {
    const double now = GetScene().GetEngine().clock.time;
    if (time > 0) {
        // Points are in order of time, so the first one still fresh ends the expired run; if none
        // is, the whole list goes. This comes before the emitting test, so a stopped trail still
        // runs out.
        auto fresh =
            std::find_if(points.begin(), points.end(), [&](const Point& p) { return now - p.time <= time; });
        points.erase(points.begin(), fresh);
    }
    if (!emitting) return;
    const Vec3 here = GetTransform().position();
    if (!points.empty() && Distance(points.back().position, here) < minVertexDistance) return;
    if (static_cast<int>(points.size()) >= std::max(maxPoints, 1)) points.erase(points.begin());
    points.push_back({here, now});
}

ENG_REGISTER_COMPONENT(TrailRenderer, [](TypeBuilder<TrailRenderer>& t) {
    t.Field("time", &TrailRenderer::time, Within{0, 60})
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance, Within{1e-3, 100})
        .Field("width", &TrailRenderer::width, Within{0, 100})
        .Field("startColor", &TrailRenderer::startColor)
        .Field("endColor", &TrailRenderer::endColor)
        .Field("maxPoints", &TrailRenderer::maxPoints, Within{2, 1e5})
        .Field("emitting", &TrailRenderer::emitting);
});

}  // namespace eng
