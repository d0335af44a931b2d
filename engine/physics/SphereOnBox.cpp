// A sphere against a box: the point of the box nearest the sphere's centre gives the one contact
// directly. Bullet leaves this pair to its general convex test (GJK, and EPA once they overlap),
// which was the costliest test of a match: every car meets the arena's spherical triggers (the
// attractors' reach, the shield pick-ups, the temporary targets) as it drives through them.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <new>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

class SphereOnBox : public btCollisionAlgorithm {
public:
    SphereOnBox(const btCollisionAlgorithmConstructionInfo& ci, bool sphereFirst)
        : btCollisionAlgorithm(ci), sphereFirst(sphereFirst) {}
    ~SphereOnBox() override {
        if (manifold) m_dispatcher->releaseManifold(manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* out) override {
        const btCollisionObjectWrapper& sphereW = sphereFirst ? *w0 : *w1;
        const btCollisionObjectWrapper& boxW = sphereFirst ? *w1 : *w0;
        const auto& sphere = *static_cast<const btSphereShape*>(sphereW.getCollisionShape());
        const auto& box = *static_cast<const btBoxShape*>(boxW.getCollisionShape());
        if (!manifold)
            manifold = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        out->setPersistentManifold(manifold);

        const btTransform& boxT = boxW.getWorldTransform();
        const btVector3 centreWorld = sphereW.getWorldTransform().getOrigin();
        const btVector3 centre = boxT.invXform(centreWorld);
        const btVector3 half = box.getHalfExtentsWithMargin();
        const btScalar radius = sphere.getRadius();

        // Nearest point of the box and the way out of it, in the box's own space.
        btVector3 nearest = centre;
        nearest.setMax(-half);
        nearest.setMin(half);
        btVector3 outward = centre - nearest;
        btScalar distance = outward.length();
        if (distance > SIMD_EPSILON) {
            outward /= distance;
        } else {
            // The centre is inside: leave by the nearest face.
            int axis = 0;
            btScalar least = BT_LARGE_FLOAT;
            for (int i = 0; i < 3; ++i) {
                const btScalar room = half[i] - std::fabs(centre[i]);
                if (room < least) {
                    least = room;
                    axis = i;
                }
            }
            outward = btVector3(0, 0, 0);
            outward[axis] = centre[axis] < 0 ? -1 : 1;
            nearest[axis] = outward[axis] * half[axis];
            distance = -least;
        }
        const btScalar depth = distance - radius;
        if (depth > manifold->getContactBreakingThreshold()) {
            manifold->clearManifold();
            return;
        }
        // The manifold result wants the normal on its second object and the point on it.
        const btVector3 normal = boxT.getBasis() * outward;  // from the box toward the sphere
        if (sphereFirst)
            out->addContactPoint(normal, boxT(nearest), depth);
        else
            out->addContactPoint(-normal, centreWorld - normal * radius, depth);
        out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold) manifolds.push_back(manifold);
    }

private:
    bool sphereFirst;
    btPersistentManifold* manifold = nullptr;
};

struct SphereOnBoxCreate : btCollisionAlgorithmCreateFunc {
    explicit SphereOnBoxCreate(bool first) : sphereFirst(first) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(static_cast<int>(sizeof(SphereOnBox)));
        return new (memory) SphereOnBox(ci, sphereFirst);
    }
    bool sphereFirst;
};

}  // namespace

int SphereOnBoxSize() {
    return static_cast<int>(sizeof(SphereOnBox));
}

std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> UseSphereOnBox(
    btCollisionDispatcher& dispatcher) {
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> made;
    made.push_back(std::make_unique<SphereOnBoxCreate>(true));
    made.push_back(std::make_unique<SphereOnBoxCreate>(false));
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, made[0].get());
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, made[1].get());
    return made;
}

}  // namespace eng
