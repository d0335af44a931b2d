// Internal to engine/physics: the world's records. Bullet types are only named here; the
// .cpp files of this folder include Bullet itself.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
struct btCollisionAlgorithmCreateFunc;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btEmptyShape;
class btOverlapFilterCallback;
class btPersistentManifold;
class btRigidBody;
class btSequentialImpulseConstraintSolver;

namespace eng {

class Transform;

// What the broadphase filter and the event walk need to know about a collision object.
struct WorldEntry {
    uint64_t seq = 0;  // entry order in the world; fixes the event order
    int layer = 0;
    bool isBody = false;  // a body's own object (its non-trigger colliders as one shape)
    bool trigger = false;
    BodyRecord* owner = nullptr;  // the body this entry moves with, if any
};

struct ColliderRecord : WorldEntry {
    Collider* collider = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    // Own collision object of a static or trigger collider; null for a body's solid member.
    std::unique_ptr<btCollisionObject> object;
    int childIndex = -1;  // place in the body's compound
    Transform* parentSeen = nullptr;
    uint64_t stamp = 0;  // write counts of the transforms that place this collider
    Vec3 builtScale{0};
    Vec3 relPos{0};  // pose relative to the body's object, in world units
    Quat relRot{1, 0, 0, 0};
    float volume = 0;
    bool shapeDirty = true;
    bool inWorld = false;
    bool attached = false;  // placed in a body or as its own object since the last refresh
};

struct BodyRecord : WorldEntry {
    RigidBody* rigidBody = nullptr;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderRecord*> members;   // solid colliders, in compound order
    std::vector<ColliderRecord*> triggers;  // trigger colliders carried along
    Vec3 comLocal{0};  // centre of mass from the object's origin, in the object's rotated frame
    Transform* parentSeen = nullptr;
    uint64_t stamp = 0;
    Pose previous, current;  // object poses after the last two steps
    bool shapeDirty = true;
    bool inWorld = false;
};

// The most cells a side of a ray grid is cut into (World::RayGrid).
constexpr int MAX_RAY_CELLS = 32;

struct PhysicsSystem::World {
    explicit World(const Vec3& gravity);
    ~World();

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> createFuncs;  // ours, used by the dispatcher
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<std::unique_ptr<BodyRecord>> bodies;         // in entry order
    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // in entry order
    // Records of removed colliders, emptied, for the next collider switched on: a pick-up shown
    // or a piece of track switched on in a match takes no record from the heap.
    std::vector<std::unique_ptr<ColliderRecord>> spareColliders;
    uint64_t nextSeq = 1;
    uint64_t layersVersion = 0;
    bool membershipDirty = false;
    bool walkedOnce = false;
    Vec3 gravity{0};

    // Touching pairs after the last step, sorted; and the scratch of the walk.
    struct PairKey {
        bool contact = false;  // trigger pairs sort (and dispatch) before contact pairs
        uint64_t a = 0, b = 0;
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted comparison
        auto operator<=>(const PairKey&) const = default;
    };
    struct Touch {
        PairKey key;
        WorldEntry* sideA = nullptr;  // entry of the lower seq (a body or a collider)
        WorldEntry* sideB = nullptr;
        ColliderRecord* colliderA = nullptr;
        ColliderRecord* colliderB = nullptr;
        btPersistentManifold* manifold = nullptr;
        int order = 0;  // the manifold's place in the dispatcher
        bool aIsBody0 = true;
    };
    std::vector<PairKey> touching;
    std::vector<PairKey> touchingScratch;
    std::vector<Touch> touches;

    struct Event {
        enum Kind { TriggerEnter, TriggerStay, ContactEnter } kind = TriggerEnter;
        Ref<Collider> self;
        Ref<Collider> other;
        Ref<RigidBody> selfBody;
        int contact = -1;  // index into contacts, for a contact enter
    };
    // The static solid colliders a ray on some layers may meet, on a grid of the ground plane:
    // each cell lists those whose boxes reach over it. Made again when staticsVersion, which
    // counts every static collider joining, leaving, moving or changing its layer, has moved on.
    struct RayGrid {
        uint32_t mask = 0;
        uint64_t version = 0;
        uint64_t used = 0;  // when last asked for, to replace the longest unused
        float x0 = 0, z0 = 0, cellX = 1, cellZ = 1;
        int nx = 0, nz = 0;
        std::vector<ColliderRecord*> statics;
        std::vector<uint32_t> cellStart;  // per cell, where its entries begin in items
        std::vector<uint32_t> items;      // indices into statics
        std::vector<uint32_t> seen;       // per static, the last ray that met it
        uint32_t ray = 0;
    };
    RayGrid rayGrids[4];  // a few masks in turn (the rivals' probes, the shadows) keep theirs
    uint64_t rayQueries = 0;
    uint64_t staticsVersion = 1;

    std::vector<Event> events;
    std::vector<Contact> contacts;  // kept apart: most events are trigger stays, which need none

    // Membership.
    BodyRecord* AddBody(RigidBody& rb);
    void RemoveBody(BodyRecord* rec);
    ColliderRecord* AddCollider(Collider& c);
    void RemoveCollider(ColliderRecord* rec);
    void Refresh();  // membership and shapes, before a step or a query

    // Poses.
    void SyncIn();
    bool SyncBody(BodyRecord& rec);  // true when the transform had moved
    void PlaceBody(BodyRecord& rec, const Vec3& pos, const Quat& rot);
    Pose BodyObjectPose(const BodyRecord& rec) const;
    void WriteBack();

    // Body settings pushed into Bullet.
    void ApplyMass(BodyRecord& rec);
    void ApplyFlags(BodyRecord& rec);
    void ApplyConstraints(BodyRecord& rec);
    void HoldFrozenAxes(BodyRecord& rec);
    void Readd(BodyRecord& rec);
    void Readd(ColliderRecord& rec);

    void StepOnce(float dt);
    void CollectTouches();
    void BuildEvents();
    // A trigger pair's enter (when new) and stay events, both ways round.
    void PushTriggerEvents(const Touch& t, bool isNew);
    // A new contact's enter event for one side, with the points of the pair's manifolds
    // touches[first, end).
    void PushContactEnter(size_t first, size_t end, bool forA);
    void AddContactPoints(Contact& c, const Touch& part, bool forA);
    void Dispatch();

private:
    void DetachCollider(ColliderRecord& rec);
    void ReleaseBodyShape(BodyRecord& rec);
    void RebuildBody(BodyRecord& rec);
    // The parts of a rebuild: each collider's shape and pose in the body, the body's shape (one
    // collider's own, or a compound about the centre of mass), the swept sphere of fast bodies.
    void RefreshMembers(BodyRecord& rec);
    btCollisionShape* BuildBodyShape(BodyRecord& rec);
    void SetSweep(BodyRecord& rec, btCollisionShape* shape);
    void RebuildStatic(ColliderRecord& rec);
    void PlaceOwnObject(ColliderRecord& rec);
    BodyRecord* OwnerOf(const Collider& c) const;
    ColliderRecord* MemberAt(BodyRecord& rec, int index) const;
};

// Sum of the write counts from t up to (not including) stop: changes whenever game code
// writes any transform that places t.
uint64_t ChainStamp(const Transform& t, const Transform* stop);
WorldEntry* EntryOf(const btCollisionObject* o);
// Boxes on the top face of an upright cylinder get a box's contacts (BoxOnDisc.cpp): registers
// the test with the dispatcher and returns what it registered, to be kept as long as it.
std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> UseBoxOnDisc(btCollisionConfiguration& config,
                                                                          btCollisionDispatcher& dispatcher);
int BoxOnDiscSize();  // bytes of that test, for Bullet's algorithm pool
// Spheres against boxes by the box's nearest point (SphereOnBox.cpp), registered likewise.
std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> UseSphereOnBox(
    btCollisionDispatcher& dispatcher);
int SphereOnBoxSize();
// Bullet's blocks given back are kept for its next requests (BulletMemory.cpp); set once, before
// the first world.
void KeepBulletMemory();
// Writes a world pose into the transform without counting it as a game write.
void SetWorldPoseSilently(Transform& t, const Vec3& pos, const Quat& rot);
// The broadphase filter of an object on `layer`: its own bit, and the layers it collides with.
int FilterGroup(int layer);
int FilterMask(int layer);
// Two world scales that build the same shape.
bool SameScale(const Vec3& a, const Vec3& b);
// Where collider `c` sits in the frame of the body's transform.
void RelativePose(const Transform& bodyT, const Collider& c, Vec3& relPos, Quat& relRot);

}  // namespace eng
