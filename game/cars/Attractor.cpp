#include "game/cars/Attractor.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/data/GameConstants.h"

namespace kurvo {

namespace {

// Closer than this the direction is meaningless and the law would divide by almost nothing.
constexpr float MIN_DISTANCE = 0.01f;

}  // namespace

void Attractor::OnCreate() {
    body = GetComponent<eng::RigidBody>();
}

// F = normalise(r) * (m_attractor * m_car * G / |r|^2) * power, applied over this step.
void Attractor::OnTriggerStay(eng::Collider& other) {
    const eng::GameObject& object = other.Object();
    if (!object.CompareTag(GameConstants::TAG_ENEMY) && !object.CompareTag(GameConstants::TAG_PLAYER)) return;
    eng::RigidBody* own = body.Get();
    eng::RigidBody* car = other.attachedRigidbody();
    if (!own || !car) return;
    const eng::Vec3 r = own->position() - car->position();
    const float distance = eng::Distance(own->position(), car->position());
    if (distance < MIN_DISTANCE) return;
    const float magnitude = own->mass() * car->mass() * G / (distance * distance) * power;
    car->AddForce(eng::Normalize(r) * magnitude);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::Attractor, [](eng::TypeBuilder<kurvo::Attractor>& t) {
    t.Field("power", &kurvo::Attractor::power);
});
