// The scene owns every object. It keeps the components in execution order (order value, then
// creation sequence) for each phase, the delayed calls and the routines.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace eng {

class Engine;
struct OpInfo;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return *engine; }
    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

    // A live object: components added to it run their hooks at once.
    GameObject& CreateObject(std::string objectName, Transform* parent = nullptr);

    // Objects created between Begin and End are dormant: no hook runs until End, which runs
    // OnCreate and OnEnable of every active component of the given trees, in execution order.
    void BeginConstruction();
    void EndConstruction(const std::vector<GameObject*>& roots);
    // Drops dormant trees without running any hook (a template that failed to load).
    void DiscardConstruction(const std::vector<GameObject*>& roots);
    bool Constructing() const { return constructionDepth > 0; }

    // Marks the object and its children; they are removed at the end of the frame.
    void Destroy(GameObject& object, float delay = 0);
    // Removes every object now, running their hooks (scene unload, engine shutdown).
    void Clear();

    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
    // Root object by name, then a path below it: "Canvas/MainMenu".
    GameObject* Find(std::string_view path) const;
    template <class T>
    T* FindObjectOfType() const {
        for (auto& o : objects)
            if (!o->destroyPending && o->live && o->activeInHierarchyFlag)
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const { return objects.size(); }
    size_t ComponentCount() const { return running.size() + pendingRun.size(); }

    // Frame-loop entry points (called by Engine in the documented phase order).
    void StartPass();
    void PhysicsStepPass();
    void FramePass();
    void LateFramePass();
    void RunDueInvokes();
    void RunDueRoutines();
    void EndOfFrame();
    size_t PendingInvokeCount() const;
    size_t RoutineCount() const;
    // Delayed calls and routines still held for a component that is gone (a leak between frames:
    // none should outlive the end of the frame that removed their owner).
    size_t OrphanedWorkCount() const;

    // Delayed calls and routines (reached through Component).
    void ScheduleInvoke(Component& c, std::string_view op, float delay, float rate);
    // The pending calls of `op` on c, or every pending call on c.
    void CancelInvokes(const Component& c, std::string_view op);
    void CancelAllInvokes(const Component& c);
    bool HasInvoke(const Component& c, std::string_view op) const;
    RoutineHandle AddRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopRoutinesOf(const Component& owner);

private:
    friend class GameObject;
    void Register(Component& c);
    void MarkDestroyed(GameObject& o);
    void RemoveNow(GameObject& o);
    void ActivateTree(GameObject& root, std::vector<Component*>& out);

    struct InvokeEntry {
        Ref<Component> target;
        const OpInfo* op = nullptr;
        double due = 0;
        float rate = 0;
        uint64_t seq = 0;
        bool repeating = false;
        bool cancelled = false;
    };
    struct RoutineEntry {
        uint64_t id = 0;
        Ref<Component> owner;
        Routine::Handle handle;
        bool running = false;
        bool stopped = false;
    };
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due = 0;
    };

    void RunPass(std::vector<Component*>& runners, uint8_t idle, void (Component::*hook)());
    // pendingRun in run order, its sorted front kept: the rest is sorted and merged in.
    void SortPending();
    // Drops the waiting components that `gone` names, keeping the order and the sorted front.
    template <class Gone>
    void DropPending(Gone gone);

    Engine* engine;
    std::string name;
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Component*> running;  // started components, sorted by (order, sequence)
    // The running components whose hook of each pass may do something, in the same order; one
    // whose type leaves the hook empty drops out of the pass when that first shows.
    std::vector<Component*> stepRunners, frameRunners, lateRunners;
    std::vector<Component*> pendingRun;  // created since the last start pass, or waiting to be enabled
    // How many of pendingRun's first entries are in run order: those left waiting by a start pass
    // (the hidden copies, mostly), so that the next pass sorts only what came after them.
    size_t pendingSorted = 0;
    std::vector<Component*> startScratch;
    std::vector<InvokeEntry> invokes;
    std::vector<RoutineEntry> routines;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<InvokeEntry> dueScratch;
    std::vector<GameObject*> removeScratch;
    uint64_t nextSequence = 1;
    uint64_t nextRoutineId = 1;
    int constructionDepth = 0;
    bool anyDestroyed = false;
    // A component was added or enabled since the last start pass; until then the pending ones
    // (mostly on hidden objects) cannot start and the pass has nothing to do.
    bool startWanted = false;
};

}  // namespace eng
