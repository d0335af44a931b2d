// Position, rotation and scale of an object relative to its parent.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {

enum class Space { Self, World };

class Transform : public Handled {
public:
    explicit Transform(GameObject& owner) : object(&owner) {}

    GameObject& Object() const { return *object; }

    Vec3 localPosition() const { return localPos; }
    Quat localRotation() const { return localRot; }
    Vec3 localScale() const { return localScl; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return ToEuler(localRot); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return ToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
    // Position and rotation in one write (one body update for physics objects).
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 LocalToWorld() const;
    Mat4 WorldToLocal() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

    void Translate(const Vec3& d, Space space = Space::Self);
    void Rotate(const Vec3& euler, Space space = Space::Self);
    void LookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    Transform* parent() const { return parentT; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int i) const { return children.at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& Children() const { return children; }
    // Descendant by a path of names separated by '/', or nullptr.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    Transform& Root();

    // Bumped by every write to this transform; lets physics notice moves made by game code.
    uint64_t WriteCount() const { return writeCount; }
    // Writes made by the physics write-back do not count as game writes.
    void SetLocalPoseSilently(const Vec3& p, const Quat& q);
    // Writes of the local rotation, counted or silent: angles read from it still hold while the
    // count is the same.
    uint64_t RotationWrites() const { return rotationWrites; }

private:
    friend class GameObject;
    friend class Scene;
    void DetachFromParent();
    // Every change of a local pose or a parent, counted or silent, takes the next tick of one
    // clock. A matrix kept from tick T still holds while nothing up the chain changed after T.
    void Changed() { changedAt = ++changeClock; }
    bool UnchangedSince(uint64_t tick) const {
        for (const Transform* t = this; t; t = t->parentT)
            if (t->changedAt > tick) return false;
        return true;
    }

    GameObject* object;
    Transform* parentT = nullptr;
    std::vector<Transform*> children;
    Vec3 localPos{0};
    Quat localRot{1, 0, 0, 0};
    Vec3 localScl{1};
    uint64_t writeCount = 0;
    uint64_t rotationWrites = 0;
    uint64_t changedAt = 0;
    // The world matrix and its inverse as last worked out (tick 0: not yet), for the children and
    // the world positions asked of them each step.
    mutable Mat4 world{1}, inverseWorld{1};
    // The world rotation likewise: the cars' steering and every direction asked of a part read it.
    mutable Quat worldRot{1, 0, 0, 0};
    mutable uint64_t worldAt = 0, inverseAt = 0, worldRotAt = 0;
    static inline uint64_t changeClock = 0;
};

// A copy of a transform's children, taken before running hooks that may re-parent them. Short
// lists (nearly all of them) stay on the stack, so switching or removing a subtree does not
// allocate.
class ChildrenCopy {
public:
    explicit ChildrenCopy(const Transform& t) : count(t.Children().size()) {
        const auto& from = t.Children();
        if (count <= INLINE)
            std::copy(from.begin(), from.end(), small.begin());
        else
            large.assign(from.begin(), from.end());
    }
    Transform* const* begin() const { return count <= INLINE ? small.data() : large.data(); }
    Transform* const* end() const { return begin() + count; }

private:
    static constexpr std::size_t INLINE = 64;  // the track's pieces under one object fit
    std::size_t count;
    std::array<Transform*, INLINE> small{};
    std::vector<Transform*> large;
};

}  // namespace eng
