// A box standing on the top face of an upright cylinder (a car on the arena's disc, on the ground
// below it) touches it where its corners reach the face, as a box on a box would. Bullet's general
// convex test gives one point per step there (the deepest corner), so a sliding car was carried
// by a single corner and its friction turned it. Everything else between a box and a cylinder (a
// side, the rim, a box not above the face) still goes to Bullet's general test.
#include <btBulletDynamicsCommon.h>

#include <new>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

class BoxOnDisc : public btCollisionAlgorithm {
public:
    BoxOnDisc(const btCollisionAlgorithmConstructionInfo& ci, btCollisionAlgorithmCreateFunc* general,
              bool boxFirst)
        : btCollisionAlgorithm(ci), general(general), boxFirst(boxFirst) {}
    ~BoxOnDisc() override {
        if (fallback) {
            fallback->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(fallback);
        }
        if (manifold) m_dispatcher->releaseManifold(manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionObjectWrapper* boxW = boxFirst ? w0 : w1;
        const btCollisionObjectWrapper* discW = boxFirst ? w1 : w0;
        if (OnTop(*boxW, *discW, w0, w1, out)) {
            ClearFallback();
            return;
        }
        if (manifold) manifold->clearManifold();
        if (!fallback) {
            btCollisionAlgorithmConstructionInfo ci;
            ci.m_dispatcher1 = m_dispatcher;
            fallback = general->CreateCollisionAlgorithm(ci, w0, w1);
        }
        fallback->processCollision(w0, w1, info, out);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold) manifolds.push_back(manifold);
        if (fallback) fallback->getAllContactManifolds(manifolds);
    }

private:
    // Contacts of the box's corners with the top face, when the box stands above it and every
    // corner that reaches the face lies inside its rim; false to leave the pair to the general test.
    bool OnTop(const btCollisionObjectWrapper& boxW, const btCollisionObjectWrapper& discW,
               const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
               btManifoldResult* out) {
        const auto& disc = *static_cast<const btCylinderShape*>(discW.getCollisionShape());
        const auto& box = *static_cast<const btBoxShape*>(boxW.getCollisionShape());
        if (disc.getUpAxis() != 1) return false;
        const btTransform& discT = discW.getWorldTransform();
        const btTransform& boxT = boxW.getWorldTransform();
        const btScalar top = disc.getHalfExtentsWithMargin().y();
        const btScalar radius = disc.getRadius();
        const btVector3 centre = discT.invXform(boxT.getOrigin());
        if (centre.y() <= top) return false;
        if (!manifold)
            manifold = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        const btScalar reach = manifold->getContactBreakingThreshold();
        btVector3 corners[8];
        btScalar heights[8];
        int near = 0;
        for (int i = 0; i < 8; ++i) {
            btVector3 local;
            box.getVertex(i, local);
            corners[i] = boxT(local);
            const btVector3 onDisc = discT.invXform(corners[i]);
            heights[i] = onDisc.y() - top;
            if (heights[i] >= reach) continue;
            if (heights[i] < -top || onDisc.x() * onDisc.x() + onDisc.z() * onDisc.z() > radius * radius)
                return false;
            ++near;
        }
        out->setPersistentManifold(manifold);
        if (near == 0) {
            manifold->clearManifold();
            return true;
        }
        const btVector3 up = discT.getBasis().getColumn(1);
        for (int i = 0; i < 8; ++i) {
            if (heights[i] >= reach) continue;
            // The manifold result wants the normal on its second object and the point on it.
            if (boxFirst)
                out->addContactPoint(up, corners[i] - up * heights[i], heights[i]);
            else
                out->addContactPoint(-up, corners[i], heights[i]);
        }
        out->refreshContactPoints();
        return true;
    }

    // Runs at every step a box stands on the face after it has touched the rim: the list is kept
    // (emptied by size, which keeps its memory), or it would be taken from the heap each time.
    void ClearFallback() {
        if (!fallback) return;
        fallbackManifolds.resize(0);
        fallback->getAllContactManifolds(fallbackManifolds);
        for (int i = 0; i < fallbackManifolds.size(); ++i) fallbackManifolds[i]->clearManifold();
    }

    btCollisionAlgorithmCreateFunc* general;
    bool boxFirst;
    btPersistentManifold* manifold = nullptr;
    btCollisionAlgorithm* fallback = nullptr;
    btManifoldArray fallbackManifolds;
};

struct BoxOnDiscCreate : btCollisionAlgorithmCreateFunc {
    BoxOnDiscCreate(btCollisionAlgorithmCreateFunc* g, bool first) : general(g), boxFirst(first) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(static_cast<int>(sizeof(BoxOnDisc)));
        return new (memory) BoxOnDisc(ci, general, boxFirst);
    }
    btCollisionAlgorithmCreateFunc* general;
    bool boxFirst;
};

}  // namespace

int BoxOnDiscSize() {
    return static_cast<int>(sizeof(BoxOnDisc));
}

std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> UseBoxOnDisc(btCollisionConfiguration& config,
                                                                          btCollisionDispatcher& dispatcher) {
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> made;
    made.push_back(std::make_unique<BoxOnDiscCreate>(
        config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE), true));
    made.push_back(std::make_unique<BoxOnDiscCreate>(
        config.getCollisionAlgorithmCreateFunc(CYLINDER_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE), false));
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, made[0].get());
    dispatcher.registerCollisionCreateFunc(CYLINDER_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, made[1].get());
    return made;
}

}  // namespace eng
