/*
 * Keeps a list of the enabled lights, shared by the whole program, from which the sun is picked.
 * Lights join it when enabled and leave it when disabled, so its order is the order of enabling.
 */
#include "engine/render/Light.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace eng {

namespace {
std::vector<Ref<Light>>& EnabledLights() {
    static std::vector<Ref<Light>> lights;
    return lights;
}
}  // namespace

void Light::OnEnable() {
    auto& list = EnabledLights();
    // Removing this light first prevents a duplicate entry and moves it to the end; empty
    // references go in the same pass.
    std::erase_if(list, [this](const Ref<Light>& r) { return !r || r.Get() == this; });
    list.emplace_back(this);
}

void Light::OnDisable() {
    std::erase_if(EnabledLights(), [this](const Ref<Light>& r) { return !r || r.Get() == this; });
}

Light* Light::Sun() {
    for (const Ref<Light>& r : EnabledLights())
        if (Light* l = r.Get(); l && l->IsActiveAndEnabled()) return l;
    return nullptr;
}

Vec3 Light::Direction() const {
    return GetTransform().forward();
}

ENG_REGISTER_COMPONENT(Light, [](TypeBuilder<Light>& t) {
    t.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("ambientSkyColor", &Light::ambientSkyColor)
        .Field("ambientGroundColor", &Light::ambientGroundColor)
        .Field("shadowStrength", &Light::shadowStrength);
});

}  // namespace eng
