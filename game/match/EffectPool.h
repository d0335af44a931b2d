// The match's explosion copies. Every car that joins makes one hidden copy of each of its
// effects; a knock-out then re-shows an idle copy where the car is instead of building a new
// one, so the cars' deaths in a running match cost no allocation. The copies belong to the
// gameplay object, not to the cars: an effect plays on after its car is gone.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {
class ParticleEffect;
class Template;
class Transform;
}  // namespace eng

namespace kurvo {

class EffectPool {
public:
    // One more hidden, idle copy of `effect` under `parent`. An effect without particles cannot
    // tell when it is over, so none is kept for it.
    void Prewarm(const std::shared_ptr<eng::Template>& effect, eng::Transform* parent);

    // Shows `effect` at the given pose under `parent` from its first particle: an idle copy made
    // for that parent if there is one (hidden, moved, shown and played again), else a new copy,
    // which is kept for later. Null when the template cannot be made.
    eng::GameObject* Show(const std::shared_ptr<eng::Template>& effect, const eng::Vec3& position,
                          const eng::Quat& rotation, eng::Transform* parent);

    // Copies of `effect` kept (idle or playing).
    int Count(const eng::Template& effect) const;

private:
    struct Copy {
        std::shared_ptr<eng::Template> effect;  // held, so the address stays this template's
        eng::Ref<eng::GameObject> object;
        std::vector<eng::Ref<eng::ParticleEffect>> particles;
    };
    // A copy is idle when it is still there and none of its particle effects is playing.
    static bool Idle(const Copy& copy);
    eng::GameObject* Make(const std::shared_ptr<eng::Template>& effect, const eng::Vec3& position,
                          const eng::Quat& rotation, eng::Transform* parent, bool keep);

    std::vector<Copy> copies;
};

}  // namespace kurvo
