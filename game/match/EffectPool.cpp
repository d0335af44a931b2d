/*
 * Reuses explosion objects by keeping a list of copies, each tied to its template and its particle
 * effects. Prewarm adds a hidden copy, and Show looks for one that is idle and under the right
 * parent before it builds another through Make. Whether a copy is free is not stored anywhere:
 * Idle asks the particles each time, so nobody has to hand a copy back.
 */
#include "game/match/EffectPool.h"

#include "engine/assets/Template.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleEffect.h"

namespace kurvo {

// A particle effect that no longer exists counts as finished, but a missing or destroyed object is
// never idle, so Show cannot pick it.
bool EffectPool::Idle(const Copy& copy) {
    const eng::GameObject* object = copy.object.Get();
    if (!object || object->IsDestroyed()) return false;
    for (const auto& p : copy.particles)
        if (const eng::ParticleEffect* fx = p.Get(); fx && fx->IsPlaying()) return false;
    return true;
}

eng::GameObject* EffectPool::Make(const std::shared_ptr<eng::Template>& effect, const eng::Vec3& position,
                                  const eng::Quat& rotation, eng::Transform* parent, bool keep) {
    eng::GameObject* object = eng::Instantiate(effect, position, rotation, parent);
    if (!object) return nullptr;
    std::vector<eng::ParticleEffect*> found;
    object->GetComponentsInChildren(found, true);
    // With no particles found the object is still returned but not recorded, which Prewarm detects
    // by the unchanged list size.
    if (keep && !found.empty()) {
        Copy& copy = copies.emplace_back();
        copy.effect = effect;
        copy.object = object;
        copy.particles.reserve(found.size());
        for (eng::ParticleEffect* fx : found) copy.particles.emplace_back(fx);
    }
    return object;
}

void EffectPool::Prewarm(const std::shared_ptr<eng::Template>& effect, eng::Transform* parent) {
    if (!effect) return;
    const size_t before = copies.size();
    eng::GameObject* object =
        Make(effect, parent ? parent->position() : eng::Vec3(0), eng::Quat(1, 0, 0, 0), parent, true);
    if (!object) return;
    // Nothing was recorded, so Show could never find this object again; it is destroyed rather
    // than left hidden in the scene.
    if (copies.size() == before) {
        object->GetScene().Destroy(*object);
        return;
    }
    // Make has just appended this copy, so it is the last entry. Its effects are stopped because
    // Idle would otherwise take the hidden copy for a playing one.
    for (const auto& p : copies.back().particles)
        if (eng::ParticleEffect* fx = p.Get()) fx->Stop();
    object->SetActive(false);
}

eng::GameObject* EffectPool::Show(const std::shared_ptr<eng::Template>& effect, const eng::Vec3& position,
                                  const eng::Quat& rotation, eng::Transform* parent) {
    if (!effect) return nullptr;
    for (Copy& copy : copies) {
        if (copy.effect != effect || !Idle(copy)) continue;
        // Idle has just confirmed that the object exists, so the handle can be dereferenced.
        eng::GameObject& object = *copy.object.Get();
        if (object.GetTransform().parent() != parent) continue;
        // Out and in again, so that its components see what a new copy would: they are enabled
        // where the effect now plays.
        object.SetActive(false);
        object.GetTransform().SetPositionAndRotation(position, rotation);
        object.SetActive(true);
        // Only effects marked to play on creation are started; the others stay as they are.
        for (const auto& p : copy.particles)
            if (eng::ParticleEffect* fx = p.Get(); fx && fx->playOnCreate) fx->Play();
        return &object;
    }
    // Kept as well, so the pool grows when every matching copy is busy and the extra copy can
    // serve later calls.
    return Make(effect, position, rotation, parent, true);
}

int EffectPool::Count(const eng::Template& effect) const {
    int n = 0;
    for (const Copy& copy : copies)
        if (copy.effect.get() == &effect && copy.object) ++n;
    return n;
}

}  // namespace kurvo
