// What a contact-enter event carries. Each of the two touching sides gets its own Contact in
// which "other" is the far side and the points' normals point from the other side towards it.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {

class Collider;
class GameObject;
class RigidBody;

struct ContactPoint {
    Vec3 point{0};         // world position, midway between the two surfaces
    Vec3 normal{0};        // unit, from the other collider towards this one
    float separation = 0;  // negative while the volumes overlap
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

struct Contact {
    static constexpr int MAX_POINTS = 16;

    // Handles, so a copy kept by a routine never dangles once the other car is gone.
    Ref<GameObject> gameObject;  // the other object (its collider's object)
    Ref<Collider> collider;      // the other side's collider
    Ref<RigidBody> rigidbody;    // the other side's body; empty for a static collider
    Ref<Collider> thisCollider;
    Ref<RigidBody> thisRigidbody;
    Vec3 relativeVelocity{0};  // the other side's velocity minus this side's
    ContactPoint points[MAX_POINTS];
    int pointCount = 0;

    int contactCount() const { return pointCount; }
    const ContactPoint& GetContact(int i) const { return points[i]; }
};

}  // namespace eng
