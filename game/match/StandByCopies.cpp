/*
 * Builds hidden copies of a template ahead of time and hands them out in order. Make records the
 * template and parent, and Show moves a cursor along the list, building a new object when the list
 * runs out or the request differs. Entries before the cursor are shown or skipped, so the cleanup
 * and the count start at the cursor.
 */
#include "game/match/StandByCopies.h"

#include "engine/assets/Template.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleEffect.h"

namespace kurvo {

void StandByCopies::Make(const std::shared_ptr<eng::Template>& made, int count, eng::Transform* under) {
    effect = made;
    parent = under;
    if (!effect) return;
    std::vector<eng::ParticleEffect*> found;
    for (int i = 0; i < count; ++i) {
        eng::GameObject* object = eng::Instantiate(effect, parent ? parent->position() : eng::Vec3(0),
                                                   eng::Quat(1, 0, 0, 0), parent);
        if (!object) return;
        Copy& copy = copies.emplace_back();
        copy.object = object;
        found.clear();
        object->GetComponentsInChildren(found, true);
        for (eng::ParticleEffect* fx : found) {
            // Stopped while hidden; Show replays only the effects with playOnCreate set.
            fx->Stop();
            copy.particles.emplace_back(fx);
        }
        // Hidden before any start pass, so its components start when it is first shown.
        object->SetActive(false);
    }
}

eng::GameObject* StandByCopies::Show(const std::shared_ptr<eng::Template>& wanted, const eng::Vec3& position,
                                     const eng::Quat& rotation, eng::Transform* under) {
    if (!wanted) return nullptr;
    while (wanted == effect && under == parent && next < copies.size()) {
        // The cursor also passes copies already destroyed: if copy 0 is gone, Show returns copy 1
        // and leaves `next` at 2.
        const Copy& copy = copies[next++];
        eng::GameObject* object = copy.object.Get();
        if (!object || object->IsDestroyed()) continue;
        object->GetTransform().SetPositionAndRotation(position, rotation);
        object->SetActive(true);
        for (const auto& p : copy.particles)
            if (eng::ParticleEffect* fx = p.Get(); fx && fx->playOnCreate) fx->Play();
        return object;
    }
    return eng::Instantiate(wanted, position, rotation, under);
}

void StandByCopies::DestroyUnshown() {
    // Leaves `next` at the list's end, so a later Show builds a new object.
    for (; next < copies.size(); ++next)
        if (eng::GameObject* object = copies[next].object.Get()) object->GetScene().Destroy(*object);
}

int StandByCopies::Waiting() const {
    int n = 0;
    for (size_t i = next; i < copies.size(); ++i)
        if (const eng::GameObject* object = copies[i].object.Get(); object && !object->IsDestroyed()) ++n;
    return n;
}

}  // namespace kurvo
