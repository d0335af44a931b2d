/*
 * Turns changes of an object's active state, and of a component's enabled flag, into the create,
 * enable and disable hooks. Attaching, SetActive, SetEnabled and a new parent all end in
 * RunEnableHooks or RunDisableHooks, which use enabledHookState to keep the two hooks paired.
 * Delayed calls and routines are handed on to the scene, while the two awaiters write into the
 * routine's promise what it is waiting for.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace eng {

GameObject::GameObject(Scene& s, std::string n) : scene(&s), name(std::move(n)) {}
GameObject::~GameObject() = default;

void GameObject::SetLayer(int l) {
    // Out-of-range layers move to the nearest end: 40 becomes 31 and -3 becomes 0.
    layer = std::clamp(l, 0, 31);
}

// Takes ownership; owner and order are set before any hook can run. On an object that is not live
// nothing more happens here, and on a live but inactive one OnCreate waits until RefreshActive
// first switches the object on.
Component& GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.owner = this;
    ref.order = TypeRegistry::Get().OrderOf(ref.TypeName());
    components.push_back(std::move(c));
    if (live) {
        scene->Register(ref);
        if (activeInHierarchyFlag) {
            ref.created = true;
            ref.OnCreate();
            RunEnableHooks(ref);
        }
    }
    return ref;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    const TypeInfo* want = TypeRegistry::Get().Find(typeName);
    for (auto& c : components) {
        if (c->removed) continue;
        // A type missing from the registry can still be found, but only by its exact name.
        if (want ? want->isInstance(*c) : std::string_view(c->TypeName()) == typeName) return c.get();
    }
    return nullptr;
}

void GameObject::RunEnableHooks(Component& c) {
    if (c.enabledFlag && !c.enabledHookState && activeInHierarchyFlag && live && !c.removed) {
        // Set before the hook runs, so a component that disables itself inside OnEnable still gets
        // its OnDisable.
        c.enabledHookState = true;
        if (!c.started) scene->startWanted = true;  // it may be waiting for its start
        c.OnEnable();
    }
}

void GameObject::RunDisableHooks(Component& c) {
    if (c.enabledHookState) {
        c.enabledHookState = false;
        scene->StopRoutinesOf(c);
        c.OnDisable();
    }
}

void GameObject::SetActive(bool on) {
    if (activeSelfFlag == on) return;
    activeSelfFlag = on;
    Transform* p = transform.parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    RefreshActive(p ? p->Object().activeInHierarchyFlag : true);
}

void GameObject::OnParentChanged() {
    Transform* p = transform.parent();
    RefreshActive(p ? p->Object().activeInHierarchyFlag : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelfFlag;
    if (now != activeInHierarchyFlag) {
        activeInHierarchyFlag = now;
        if (live) {
            // Index loop: hooks may add components to this object.
            for (size_t i = 0; i < components.size(); ++i) {
                // The reference stays good when a hook grows the vector, since the components are
                // held by pointer. RunEnableHooks tests the active flag again for each one, so if
                // a hook switches the object off midway, the rest are not enabled.
                Component& c = *components[i];
                if (now) {
                    if (!c.created) {
                        c.created = true;
                        c.OnCreate();
                    }
                    RunEnableHooks(c);
                } else {
                    RunDisableHooks(c);
                }
            }
        }
    }
    // Children may be re-parented by hooks; copy the list first.
    for (Transform* child : ChildrenCopy(transform)) child->Object().RefreshActive(activeInHierarchyFlag);
}

Transform& Component::GetTransform() const {
    return owner->GetTransform();
}
Scene& Component::GetScene() const {
    return owner->GetScene();
}

bool Component::IsActiveAndEnabled() const {
    return enabledFlag && !removed && owner->activeInHierarchy() && owner->IsLive();
}

void Component::SetEnabled(bool on) {
    if (enabledFlag == on) return;
    enabledFlag = on;
    if (on)
        owner->RunEnableHooks(*this);
    else
        owner->RunDisableHooks(*this);
}

void Component::Invoke(std::string_view op, float delay) {
    GetScene().ScheduleInvoke(*this, op, delay, -1);
}
void Component::InvokeRepeating(std::string_view op, float delay, float rate) {
    GetScene().ScheduleInvoke(*this, op, delay, rate);
}
void Component::CancelInvoke(std::string_view op) {
    GetScene().CancelInvokes(*this, op);
}
void Component::CancelInvoke() {
    GetScene().CancelAllInvokes(*this);
}
bool Component::IsInvoking(std::string_view op) const {
    return GetScene().HasInvoke(*this, op);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return GetScene().AddRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
    GetScene().StopRoutine(handle);
}
void Component::StopAllRoutines() {
    GetScene().StopRoutinesOf(*this);
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight just to learn its type; it is logged and goes no
        // further.
        throw;
    } catch (const std::exception& e) {
        Log::Engine("core", std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Engine("core", "routine failed with an unknown error");
    }
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    const GameClock& clock = Engine::Current().clock;
    p.waitingTime = true;
    // Counted on scaled time: at time 10.0 a wait of 0.5 is due at 10.5, and a time scale of 0
    // holds it back.
    p.waitUntil = clock.time + static_cast<double>(seconds);
    p.suspendFrame = clock.frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.waitingTime = false;
    p.suspendFrame = Engine::Current().clock.frameCount;
}

}  // namespace eng
