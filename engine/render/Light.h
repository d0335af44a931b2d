// The sun: a directional light shining along its object's forward (+z), with the ambient fill
// of the sky above and the ground below and the darkness of the shadows it casts.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Light : public Component {
    ENG_COMPONENT(Light)
public:
    Color color{1.0f, 0.93f, 0.8f, 1.0f};
    float intensity = 1.0f;
    Color ambientSkyColor{0.55f, 0.6f, 0.72f, 1.0f};
    Color ambientGroundColor{0.35f, 0.32f, 0.3f, 1.0f};
    float shadowStrength = 0.45f;  // 0 no shadows, 1 black

    // The first enabled light; null when there is none (the renderer then uses a default sun).
    static Light* Sun();
    // The way the light travels, in world space.
    Vec3 Direction() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
