// The event half of a step: which pairs touch after it, which of them are new, and the
// dispatch of trigger enter, trigger stay and contact enter in a fixed order.
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

// Two solid volumes closer than this begin to touch; a touching pair parts only once it is
// further apart than RELEASE_OFFSET (or than Bullet keeps contact points for, about 2 % of the
// smaller shape's size). The gap between the two keeps a body resting on the ground, or two
// cars pressed together, from touching anew each time the solver leaves a hair's gap.
constexpr float CONTACT_OFFSET = 0.005f;
constexpr float RELEASE_OFFSET = 0.03f;

Vec3 BodyVelocity(const WorldEntry* e) {
    if (!e || !e->owner || !e->owner->rb) return Vec3(0);
    return FromBt(e->owner->rb->getLinearVelocity());
}

RigidBody* BodyOf(const ColliderRecord* c) {
    return c && c->owner ? c->owner->rigidBody : nullptr;
}

}  // namespace

void PhysicsSystem::World::CollectTouches() {
    touches.clear();
    int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        WorldEntry* e0 = EntryOf(m->getBody0());
        WorldEntry* e1 = EntryOf(m->getBody1());
        if (!e0 || !e1) continue;
        bool trigger = e0->trigger || e1->trigger;
        int first = 0;
        for (int j = 1; j < points; ++j)
            if (m->getContactPoint(j).getDistance() < m->getContactPoint(first).getDistance()) first = j;
        const btManifoldPoint& pt = m->getContactPoint(first);
        float gap = pt.getDistance();
        if (trigger ? gap > 0 : gap > RELEASE_OFFSET) continue;
        ColliderRecord* c0 = e0->isBody ? MemberAt(*static_cast<BodyRecord*>(e0), pt.m_index0)
                                        : static_cast<ColliderRecord*>(e0);
        ColliderRecord* c1 = e1->isBody ? MemberAt(*static_cast<BodyRecord*>(e1), pt.m_index1)
                                        : static_cast<ColliderRecord*>(e1);
        if (!c0 || !c1) continue;
        Touch t;
        t.manifold = m;
        t.order = i;
        // Trigger pairs are per pair of colliders; solid pairs per pair of bodies (or statics).
        WorldEntry* s0 = trigger ? static_cast<WorldEntry*>(c0) : e0;
        WorldEntry* s1 = trigger ? static_cast<WorldEntry*>(c1) : e1;
        t.aIsBody0 = s0->seq < s1->seq;
        t.sideA = t.aIsBody0 ? s0 : s1;
        t.sideB = t.aIsBody0 ? s1 : s0;
        t.colliderA = t.aIsBody0 ? c0 : c1;
        t.colliderB = t.aIsBody0 ? c1 : c0;
        t.key = {!trigger, t.sideA->seq, t.sideB->seq};
        if (!trigger && gap > CONTACT_OFFSET && !std::binary_search(touching.begin(), touching.end(), t.key))
            continue;
        touches.push_back(t);
    }
    // Several manifolds of one pair keep the dispatcher's order, which is deterministic. (Not
    // stable_sort: it takes a heap buffer on every step.)
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
}

void PhysicsSystem::World::BuildEvents() {
    events.clear();
    contacts.clear();
    touchingScratch.clear();
    size_t i = 0;
    while (i < touches.size()) {
        size_t end = i + 1;
        while (end < touches.size() && touches[end].key == touches[i].key) ++end;
        const Touch& t = touches[i];
        touchingScratch.push_back(t.key);
        bool isNew = !std::binary_search(touching.begin(), touching.end(), t.key);
        if (!t.key.contact) {
            PushTriggerEvents(t, isNew);
        } else if (isNew) {
            for (int side = 0; side < 2; ++side) PushContactEnter(i, end, side == 0);
        }
        i = end;
    }
    touching.swap(touchingScratch);
}

void PhysicsSystem::World::PushTriggerEvents(const Touch& t, bool isNew) {
    auto push = [&](Event::Kind kind, ColliderRecord* self, ColliderRecord* other) {
        Event& e = events.emplace_back();
        e.kind = kind;
        e.self = self->collider;
        e.other = other->collider;
        e.selfBody = BodyOf(self);
    };
    if (isNew) {
        push(Event::TriggerEnter, t.colliderA, t.colliderB);
        push(Event::TriggerEnter, t.colliderB, t.colliderA);
    }
    push(Event::TriggerStay, t.colliderA, t.colliderB);
    push(Event::TriggerStay, t.colliderB, t.colliderA);
}

void PhysicsSystem::World::PushContactEnter(size_t first, size_t end, bool forA) {
    const Touch& t = touches[first];
    ColliderRecord* self = forA ? t.colliderA : t.colliderB;
    ColliderRecord* other = forA ? t.colliderB : t.colliderA;
    Event& e = events.emplace_back();
    e.kind = Event::ContactEnter;
    e.self = self->collider;
    e.other = other->collider;
    e.selfBody = BodyOf(self);
    e.contact = static_cast<int>(contacts.size());
    Contact& c = contacts.emplace_back();
    c.gameObject = &other->collider->Object();
    c.collider = other->collider;
    c.rigidbody = BodyOf(other);
    c.thisCollider = self->collider;
    c.thisRigidbody = BodyOf(self);
    c.relativeVelocity = BodyVelocity(forA ? t.sideB : t.sideA) - BodyVelocity(forA ? t.sideA : t.sideB);
    for (size_t k = first; k < end; ++k) AddContactPoints(c, touches[k], forA);
}

void PhysicsSystem::World::AddContactPoints(Contact& c, const Touch& part, bool forA) {
    // Is this side body 0 of the manifold?
    bool selfIsBody0 = forA == part.aIsBody0;
    WorldEntry* selfEntry = forA ? part.sideA : part.sideB;
    WorldEntry* otherEntry = forA ? part.sideB : part.sideA;
    for (int j = 0; j < part.manifold->getNumContacts() && c.pointCount < Contact::MAX_POINTS; ++j) {
        const btManifoldPoint& mp = part.manifold->getContactPoint(j);
        if (mp.getDistance() > CONTACT_OFFSET) continue;
        ContactPoint& p = c.points[c.pointCount++];
        p.point = (FromBt(mp.getPositionWorldOnA()) + FromBt(mp.getPositionWorldOnB())) * 0.5f;
        // Bullet's normal points from body 1 towards body 0.
        Vec3 n = FromBt(mp.m_normalWorldOnB);
        p.normal = selfIsBody0 ? n : -n;
        p.separation = mp.getDistance();
        int selfIndex = selfIsBody0 ? mp.m_index0 : mp.m_index1;
        int otherIndex = selfIsBody0 ? mp.m_index1 : mp.m_index0;
        ColliderRecord* sc = selfEntry->isBody ? MemberAt(*static_cast<BodyRecord*>(selfEntry), selfIndex)
                                               : static_cast<ColliderRecord*>(selfEntry);
        ColliderRecord* oc = otherEntry->isBody ? MemberAt(*static_cast<BodyRecord*>(otherEntry), otherIndex)
                                                : static_cast<ColliderRecord*>(otherEntry);
        if (sc) p.thisCollider = sc->collider;
        if (oc) p.otherCollider = oc->collider;
    }
}

namespace {

template <class L, class F>
void DeliverTo(GameObject& object, L&& live, F&& call) {
    const auto& comps = object.Components();
    // Index loop: a handler may add components to the object.
    for (size_t i = 0; i < comps.size() && live(); ++i) {
        Component* c = comps[i].get();
        if (c->IsActiveAndEnabled()) call(*c);
    }
}

}  // namespace

void PhysicsSystem::World::Dispatch() {
    for (size_t i = 0; i < events.size(); ++i) {
        Event& e = events[i];
        // A handler may have switched either collider off; it then gets no more events.
        auto live = [&e] {
            Collider* s = e.self.Get();
            Collider* o = e.other.Get();
            return s && o && s->record && o->record;
        };
        if (!live()) continue;
        GameObject* targets[2] = {&e.self->Object(), nullptr};
        if (RigidBody* b = e.selfBody.Get(); b && &b->Object() != targets[0]) targets[1] = &b->Object();
        for (GameObject* target : targets) {
            if (!target || !live()) continue;
            switch (e.kind) {
                case Event::TriggerEnter:
                    DeliverTo(*target, live, [&e](Component& c) { c.OnTriggerEnter(*e.other); });
                    break;
                case Event::TriggerStay:
                    DeliverTo(*target, live, [&e](Component& c) { c.OnTriggerStay(*e.other); });
                    break;
                case Event::ContactEnter:
                    DeliverTo(*target, live, [this, &e](Component& c) {
                        c.OnContactEnter(contacts[static_cast<size_t>(e.contact)]);
                    });
                    break;
            }
        }
    }
    events.clear();
}

}  // namespace eng
