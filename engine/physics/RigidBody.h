// A simulated body. Its shape is made of the colliders on its object and below it (down to
// the next body); its centre of mass is the middle of those volumes. Bodies never fall asleep.
// The data fields are what templates set before the body enters the world; once it is in
// the world, read and write through the operations.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace eng {

class PhysicsSystem;
struct BodyRecord;
template <class T>
class TypeBuilder;

enum class ForceMode {
    Force,    // accumulated and applied over the next step, then cleared
    Impulse,  // changes the velocity at once by J / m
};

class RigidBody : public Component {
    ENG_COMPONENT(RigidBody)
public:
    // Freeze flags: a frozen axis keeps its position (or rotation) whatever hits the body.
    enum : uint32_t {
        FREEZE_NONE = 0,
        FREEZE_POSITION_X = 1u << 0,
        FREEZE_POSITION_Y = 1u << 1,
        FREEZE_POSITION_Z = 1u << 2,
        FREEZE_ROTATION_X = 1u << 3,
        FREEZE_ROTATION_Y = 1u << 4,
        FREEZE_ROTATION_Z = 1u << 5,
        FREEZE_POSITION = FREEZE_POSITION_X | FREEZE_POSITION_Y | FREEZE_POSITION_Z,
        FREEZE_ROTATION = FREEZE_ROTATION_X | FREEZE_ROTATION_Y | FREEZE_ROTATION_Z,
        FREEZE_ALL = FREEZE_POSITION | FREEZE_ROTATION,
    };

    static constexpr float MIN_MASS = 1e-7f;

    float mass() const { return massValue; }
    void SetMass(float m);  // takes effect at once; kept above zero

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vec3& w);

    bool useGravity() const { return gravity; }
    void SetUseGravity(bool on);
    // A kinematic body is moved only by transform writes and pushes dynamic bodies aside.
    bool isKinematic() const { return kinematic; }
    void SetIsKinematic(bool on);
    float drag() const { return linearDrag; }
    float angularDrag() const { return rotationalDrag; }
    void SetDrag(float d);
    void SetAngularDrag(float d);

    uint32_t constraints() const;
    void SetConstraints(uint32_t freezeFlags);  // FREEZE_NONE clears every freeze

    void AddForce(const Vec3& v, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);          // world axes
    void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);  // own axes

    // World pose of the body's object, as of the last step or the last write.
    Vec3 position() const;
    Quat rotation() const;
    // Direct writes: the body and its object's transform jump there now.
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);

    ~RigidBody() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<RigidBody>& t);

private:
    friend class PhysicsSystem;
    friend struct PhysicsSystem::World;
    float massValue = 1;
    bool gravity = true;
    bool kinematic = false;
    float linearDrag = 0;
    float rotationalDrag = 0.05f;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    // Velocities given before the body entered the world.
    Vec3 pendingVelocity{0};
    Vec3 pendingAngularVelocity{0};

    PhysicsSystem* system = nullptr;
    BodyRecord* record = nullptr;
};

}  // namespace eng
