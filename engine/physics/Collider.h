// Collision volumes. A collider on an object with a RigidBody, or below one in the hierarchy,
// is part of that body's shape (several of them make a compound); a collider with no body
// above it is static. A trigger collider never pushes anything back: it only reports overlaps.
// Switching a collider or its object off takes it out of the world.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace eng {

class RigidBody;
class PhysicsSystem;
struct ColliderRecord;

class Collider : public Component {
public:
    static constexpr const char* TYPE_NAME = "Collider";  // reflected base of the shapes
    enum class Shape { Box, Sphere, Capsule, Cylinder };
    virtual Shape GetShape() const = 0;

    // Offset of the volume in the object's own space.
    Vec3 center{0};
    bool isTrigger = false;
    float friction = 0.6f;
    float bounciness = 0;

    // Changes the data fields after the collider is in the world; the volume is rebuilt
    // before the next step or query.
    void SetCenter(const Vec3& c);
    void SetIsTrigger(bool trigger);
    // Call after writing size, radius, height or direction of a live collider.
    void MarkChanged();

    // The body whose shape this collider is part of, or nullptr for a static collider.
    RigidBody* attachedRigidbody() const;
    // World-space box around the volume as it stands in the world (zero size when not in it).
    void GetBounds(Vec3& min, Vec3& max) const;

    ~Collider() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    friend struct PhysicsSystem::World;
    PhysicsSystem* system = nullptr;
    ColliderRecord* record = nullptr;
};

class BoxCollider : public Collider {
    ENG_COMPONENT(BoxCollider)
public:
    Shape GetShape() const override { return Shape::Box; }
    Vec3 size{1};
};

class SphereCollider : public Collider {
    ENG_COMPONENT(SphereCollider)
public:
    Shape GetShape() const override { return Shape::Sphere; }
    float radius = 0.5f;
};

// Axis along the object's x (0), y (1) or z (2) axis; height includes both end caps.
class CapsuleCollider : public Collider {
    ENG_COMPONENT(CapsuleCollider)
public:
    Shape GetShape() const override { return Shape::Capsule; }
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
};

class CylinderCollider : public Collider {
    ENG_COMPONENT(CylinderCollider)
public:
    Shape GetShape() const override { return Shape::Cylinder; }
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
};

}  // namespace eng
