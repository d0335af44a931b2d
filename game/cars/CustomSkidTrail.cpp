#include "game/cars/CustomSkidTrail.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace kurvo {

namespace {

constexpr float REMOVE_DELAY = 1.0f;

}  // namespace

// Checked every half second rather than every frame: a mark is moved rarely, and removal
// between 1 and 1.5 s after the move is soon enough.
void CustomSkidTrail::OnFrame() {
    if (isDestroyed) return;
    elapsedTime += eng::Time().deltaTime;
    if (elapsedTime <= DETACH_CHECK_TIME) return;
    elapsedTime = 0;
    const eng::Transform* parent = GetTransform().parent();
    if (parent && parent->Object().Name() == SKID_TRAIL_DETACHED_PARENT) {
        GetScene().Destroy(Object(), REMOVE_DELAY);
        isDestroyed = true;
    }
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::CustomSkidTrail, [](eng::TypeBuilder<kurvo::CustomSkidTrail>& t) {
    t.Field("elapsedTime", &kurvo::CustomSkidTrail::elapsedTime);
});
