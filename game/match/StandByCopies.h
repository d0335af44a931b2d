// Copies of one template made hidden while the lobby fills, each shown once where the match
// wants one (a shield pick-up, a confetti burst), so that the match's own frames build nothing.
// A copy is shown once only: its components then start as a new copy's would, in the first
// start pass after it appears, and whatever it does at its start (a firework's sound picked at
// random, its own removal) happens at the moment it did for a copy built there and then.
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

class StandByCopies {
public:
    // `count` hidden copies of `effect` under `parent` (the scene's root when null); nothing
    // when the template is missing.
    void Make(const std::shared_ptr<eng::Template>& effect, int count, eng::Transform* parent);

    // The next copy of `effect` under `parent` not shown yet, placed and shown, its particle
    // effects played from the first particle; a new copy when none is waiting (every one made
    // has been shown, or none was made for that template and parent). Null without a template.
    eng::GameObject* Show(const std::shared_ptr<eng::Template>& effect, const eng::Vec3& position,
                          const eng::Quat& rotation, eng::Transform* parent);

    // Removes the copies never shown (those kept at the scene's root outlive their match).
    void DestroyUnshown();

    // Copies still hidden and waiting.
    int Waiting() const;

private:
    struct Copy {
        eng::Ref<eng::GameObject> object;
        std::vector<eng::Ref<eng::ParticleEffect>> particles;
    };
    std::shared_ptr<eng::Template> effect;
    eng::Transform* parent = nullptr;
    std::vector<Copy> copies;
    size_t next = 0;
};

}  // namespace kurvo
