// Behaviour attached to one object. Override only the hooks a component needs.
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Contact;

// Declares the reflected type name of a component class; put it in the class body.
#define ENG_COMPONENT(Type)                         \
public:                                             \
    static constexpr const char* TYPE_NAME = #Type; \
    const char* TypeName() const override {         \
        return TYPE_NAME;                           \
    }                                               \
                                                    \
private:

class Component : public Handled {
public:
    ~Component() override = default;

    virtual const char* TypeName() const = 0;

    // Hooks, in the order the engine may call them over a component's life.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The defaults of the three per-step hooks note that the type leaves them empty, so that the
    // scene's passes skip the component from then on.
    virtual void OnPhysicsStep() { idleHooks |= IDLE_PHYSICS_STEP; }
    virtual void OnFrame() { idleHooks |= IDLE_FRAME; }
    virtual void OnLateFrame() { idleHooks |= IDLE_LATE_FRAME; }
    virtual void OnContactEnter(const Contact&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    GameObject& Object() const { return *owner; }
    Transform& GetTransform() const;
    Scene& GetScene() const;

    bool enabled() const { return enabledFlag; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started; }
    int Order() const { return order; }
    uint64_t Sequence() const { return sequence; }

    // Delayed calls of a registered operation, on scaled game time.
    void Invoke(std::string_view op, float delay);
    void InvokeRepeating(std::string_view op, float delay, float rate);
    void CancelInvoke(std::string_view op);
    void CancelInvoke();
    bool IsInvoking(std::string_view op) const;

    // Runs the routine's first step at once, inside this call.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner = nullptr;
    int order = 0;
    uint64_t sequence = 0;
    bool enabledFlag = true;
    bool created = false;           // OnCreate has run
    bool enabledHookState = false;  // OnEnable ran without a matching OnDisable
    bool started = false;
    bool removed = false;
    static constexpr uint8_t IDLE_PHYSICS_STEP = 1, IDLE_FRAME = 2, IDLE_LATE_FRAME = 4;
    uint8_t idleHooks = 0;
};

}  // namespace eng
