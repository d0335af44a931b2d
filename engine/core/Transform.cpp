/*
 * Keeps a local pose per node and works out world poses on demand through the parent chain.
 * Setters store local values and stamp the node from one shared change clock; the world setters
 * first convert into the parent's space, then go through the local ones. The matrices and the
 * world rotation are cached with the tick they were built at, and rebuilt once this node or an
 * ancestor carries a later stamp. Const reads fill these caches, so across threads they need the
 * same care as writes.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace eng {

void Transform::SetLocalPosition(const Vec3& p) {
    localPos = p;
    ++writeCount;
    Changed();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Brought to unit length here, whereas SetLocalPoseSilently stores its quaternion as given and
    // so relies on the caller for a unit one.
    localRot = glm::normalize(q);
    ++writeCount;
    ++rotationWrites;
    Changed();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScl = s;
    ++writeCount;
    Changed();
}
void Transform::SetLocalPoseSilently(const Vec3& p, const Quat& q) {
    localPos = p;
    localRot = q;
    ++rotationWrites;
    Changed();
}

Mat4 Transform::LocalToWorld() const {
    // Tick 0 means never built. With a matrix built at tick 7 and a parent moved at tick 9, 9 > 7
    // makes it stale.
    if (worldAt != 0 && UnchangedSince(worldAt)) return world;
    // Translation * rotation * scale, written out: the same numbers as the three products, for a
    // third of the work (this runs for every world position asked of a child).
    Mat4 m = glm::mat4_cast(localRot);
    m[0] *= localScl.x;
    m[1] *= localScl.y;
    m[2] *= localScl.z;
    m[3] = Vec4(localPos, 1);
    world = parentT ? parentT->LocalToWorld() * m : m;
    worldAt = changeClock;
    return world;
}
Mat4 Transform::WorldToLocal() const {
    if (inverseAt != 0 && UnchangedSince(inverseAt)) return inverseWorld;
    inverseWorld = glm::inverse(LocalToWorld());
    inverseAt = changeClock;
    return inverseWorld;
}

Vec3 Transform::position() const {
    if (!parentT) return localPos;
    // Needs the parent's matrix alone, so asking for the position after a move does not rebuild
    // this node's own.
    return Vec3(parentT->LocalToWorld() * Vec4(localPos, 1));
}
Quat Transform::rotation() const {
    if (!parentT) return localRot;
    if (worldRotAt != 0 && UnchangedSince(worldRotAt)) return worldRot;
    worldRot = parentT->rotation() * localRot;
    worldRotAt = changeClock;
    return worldRot;
}
Vec3 Transform::lossyScale() const {
    return parentT ? parentT->lossyScale() * localScl : localScl;
}

void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(parentT ? Vec3(parentT->WorldToLocal() * Vec4(p, 1)) : p);
}
void Transform::SetRotation(const Quat& q) {
    SetLocalRotation(parentT ? glm::inverse(parentT->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    return Vec3(LocalToWorld() * Vec4(p, 1));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(WorldToLocal() * Vec4(p, 1));
}

void Transform::Translate(const Vec3& d, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

// Self multiplies the turn on the right, about the node's own axes; World multiplies it on the
// left, about the world's.
void Transform::Rotate(const Vec3& euler, Space space) {
    Quat e = Euler(euler);
    if (space == Space::Self)
        SetLocalRotation(localRot * e);
    else
        SetRotation(e * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    SetRotation(LookRotation(target - position(), up));
}

void Transform::DetachFromParent() {
    if (!parentT) return;
    auto& sib = parentT->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parentT = nullptr;
    Changed();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentT) return;
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;  // no cycles
    // The world pose is read before the parent changes: afterwards the same local values would
    // give a different one.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    DetachFromParent();
    parentT = newParent;
    Changed();
    if (parentT) parentT->children.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides out the new parent's scale per axis: a world scale of 6 under a parent of 2
        // becomes a local 3. An axis where the parent's scale is 0 stores the world value
        // undivided.
        Vec3 ps = parentT ? parentT->lossyScale() : Vec3(1);
        SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    ++writeCount;
    object->OnParentChanged();
}

// Goes down one level per name and takes the first child that matches. An empty path gives this
// transform, and "a/" finds the same as "a".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children) {
            if (c->object->Name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parentT)
        if (t == &other) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parentT) t = t->parentT;
    return *t;
}

}  // namespace eng
