#include "game/cars/MaterialOffsetScrolling.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace kurvo {

// The object's own copy of its material is made here, as the object is built (for a pick-up,
// in the lobby), rather than by the first scroll in the middle of a match.
void MaterialOffsetScrolling::OnCreate() {
    if (eng::MeshRenderer* renderer = GetComponent<eng::MeshRenderer>()) renderer->materials();
}

void MaterialOffsetScrolling::OnStart() {
    meshRenderer = GetComponent<eng::MeshRenderer>();
}

// The offset follows the game clock, so it grows without bound; the texture repeats.
void MaterialOffsetScrolling::OnFrame() {
    eng::MeshRenderer* renderer = meshRenderer.Get();
    if (!renderer) return;
    // The offset is computed from the total time, not added up per frame. At scrollSpeed 0.4, 10 s
    // give 4.0, which looks the same as 0.
    if (eng::Material* own = renderer->material())
        own->SetTextureOffset(eng::Material::MAIN_TEX,
                              {static_cast<float>(eng::Time().time) * scrollSpeed, 0});
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::MaterialOffsetScrolling,
                       [](eng::TypeBuilder<kurvo::MaterialOffsetScrolling>& t) {
                           t.Field("scrollSpeed", &kurvo::MaterialOffsetScrolling::scrollSpeed);
                       });
