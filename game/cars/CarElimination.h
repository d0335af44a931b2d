// Pieces of a car's knock-out that the human's and the rivals' components share.
#pragma once
#include <memory>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace eng {
class GameObject;
class RigidBody;
class Template;
class Transform;
}  // namespace eng

namespace kurvo {

class CarMovement;

// An explosion effect played where the car stands now, under the gameplay object so that it goes
// with the round (an idle copy of the match's is reused); nothing when the template is not set.
void SpawnCarEffect(const std::shared_ptr<eng::Template>& effect, const eng::Transform& car);

// A car joining the match adds two hidden copies of each of its effects to the match's copies, so
// that its knock-out later shows them without building anything. Nothing without a match.
void PrewarmCarEffects(const std::shared_ptr<eng::Template>& hitEffect,
                       const std::shared_ptr<eng::Template>& deathEffect);

// Each frame moves every colour of the car's burnt materials (its chassis renderer's own copies,
// then those of each wheel's visible first child) a further fraction t towards opaque black; t
// grows by 0.05 per second, so the car looks burnt long before t reaches 1.
eng::Routine DarkenMaterials(eng::Ref<eng::GameObject> chassisRenderer, eng::Ref<CarMovement> movement);

// Heavier, larger and lifted by 18 % of its height: the reward of a knock-out.
void GrowCar(eng::GameObject& car);

// The credited car's controller grows it; a last hitter that is gone credits nobody.
void CreditKill(const eng::GameObject* lastHitter);

// A dead car tumbles freely.
void ReleaseFreezes(eng::RigidBody* body);

void ShowObject(eng::GameObject* object, bool on);

}  // namespace kurvo
