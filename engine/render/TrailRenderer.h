// Records the path of its node while active, for a ribbon drawn behind it (skid marks).
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class TrailRenderer : public Component {
    ENG_COMPONENT(TrailRenderer)
public:
    struct Point {
        Vec3 position;
        double time = 0;  // game time when recorded
    };

    float time = 5;                  // seconds a point stays; 0 or less keeps points until Clear
    float minVertexDistance = 0.1f;  // the node moves this far before a new point is added
    float width = 0.3f;
    Color startColor = Color::Black();
    Color endColor = Color(0, 0, 0, 0);
    int maxPoints = 512;  // the oldest points give way beyond this
    bool emitting = true;

    // Oldest first; the ribbon runs on from the last point to the node's current position.
    const std::vector<Point>& Points() const { return points; }
    // Erases every recorded point at once.
    void Clear() { points.clear(); }

    void OnEnable() override;
    void OnLateFrame() override;

private:
    void Record();
    std::vector<Point> points;
};

}  // namespace eng
