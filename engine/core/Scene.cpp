/*
 * Owns a scene's objects and carries their components from creation to removal. A registered
 * component waits in pendingRun, moves into the sorted runner lists when a start pass finds it
 * active, and leaves them at the end of the frame that destroys it. Apart from Clear, destruction
 * only marks objects, and EndOfFrame runs the hooks and frees them, because the lists hold raw
 * component pointers. Hooks, delayed calls and routines may change the very lists being walked, so
 * the loops work on copies, compare against the current size, or find their entry again by its
 * number.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace eng {
namespace {
// A lower order value runs first and the sequence breaks ties: (0, 7) comes before (0, 9), and
// both before (5, 2).
bool RunsBefore(const Component* a, const Component* b) {
    if (a->Order() != b->Order()) return a->Order() < b->Order();
    return a->Sequence() < b->Sequence();
}
}  // namespace

// The vectors used every frame get their room here, so they allocate during play only when they
// outgrow these sizes.
Scene::Scene(Engine& e) : engine(&e) {
    running.reserve(1024);
    for (auto* runners : {&stepRunners, &frameRunners, &lateRunners}) runners->reserve(1024);
    pendingRun.reserve(256);
    startScratch.reserve(256);
    invokes.reserve(256);
    routines.reserve(256);
    dueScratch.reserve(256);
    removeScratch.reserve(64);
}

Scene::~Scene() {
    Clear();
}

// Each object sits behind a unique_ptr, so the returned reference stays valid while the vector
// grows, until the object itself is erased.
GameObject& Scene::CreateObject(std::string objectName, Transform* parent) {
    objects.push_back(std::make_unique<GameObject>(*this, std::move(objectName)));
    GameObject& o = *objects.back();
    if (parent) o.transform.SetParent(parent, false);
    o.live = constructionDepth == 0;
    // A child of an inactive parent starts inactive, even though its own flag may be on.
    if (parent) o.activeInHierarchyFlag = parent->Object().activeInHierarchyFlag && o.activeSelfFlag;
    return o;
}

void Scene::BeginConstruction() {
    ++constructionDepth;
}

// Goes parent first, because each child's active flag is worked out from its parent's. Components
// of inactive objects are registered too, so they can start later, but only those on active
// objects are handed back for waking.
void Scene::ActivateTree(GameObject& root, std::vector<Component*>& out) {
    root.live = true;
    Transform* p = root.transform.parent();
    root.activeInHierarchyFlag = root.activeSelfFlag && (p ? p->Object().activeInHierarchyFlag : true);
    for (auto& c : root.components) {
        Register(*c);
        if (root.activeInHierarchyFlag) out.push_back(c.get());
    }
    for (Transform* child : root.transform.Children()) ActivateTree(child->Object(), out);
}

// The trees are activated completely and sorted before the first hook runs, so an OnCreate already
// finds the other objects of these trees live and their components registered.
void Scene::EndConstruction(const std::vector<GameObject*>& roots) {
    if (constructionDepth > 0) --constructionDepth;
    std::vector<Component*> toWake;
    for (GameObject* r : roots) ActivateTree(*r, toWake);
    std::stable_sort(toWake.begin(), toWake.end(), RunsBefore);
    for (Component* c : toWake) {
        // An earlier hook in this loop may have removed this component, created it or switched its
        // object off, so its state is tested again here.
        if (c->removed || c->created || !c->owner->activeInHierarchyFlag) continue;
        c->created = true;
        c->OnCreate();
        c->owner->RunEnableHooks(*c);
    }
}

// The trees are gathered in full before any link is cut, since the walk reads the same child lists
// that detaching changes. The links are then cut before the objects are freed.
void Scene::DiscardConstruction(const std::vector<GameObject*>& roots) {
    if (constructionDepth > 0) --constructionDepth;
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots) {
        std::vector<Transform*> stack{&r->transform};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            doomed.push_back(&t->Object());
            for (Transform* c : t->Children()) stack.push_back(c);
        }
    }
    for (GameObject* g : doomed) g->transform.DetachFromParent();
    std::erase_if(objects, [&](const std::unique_ptr<GameObject>& o) {
        return std::find(doomed.begin(), doomed.end(), o.get()) != doomed.end();
    });
}

// Appends behind the sorted front of pendingRun, so pendingSorted stays right without a change.
// The sequence shares its counter with delayed calls, so numbers rise with registration but may
// have gaps.
void Scene::Register(Component& c) {
    c.sequence = nextSequence++;
    pendingRun.push_back(&c);
    startWanted = true;
}

void Scene::MarkDestroyed(GameObject& o) {
    if (o.destroyPending) return;
    o.destroyPending = true;
    anyDestroyed = true;
    for (Transform* c : o.transform.Children()) MarkDestroyed(c->Object());
}

// A delay of zero or less marks at once. Otherwise a Ref is kept with its due time, for example
// 13.5 for a delay of 1.5 at time 12; the object may be gone by then, which EndOfFrame checks.
void Scene::Destroy(GameObject& object, float delay) {
    if (delay > 0) {
        delayedDestroys.push_back({Ref<GameObject>(object), engine->clock.time + delay});
        return;
    }
    MarkDestroyed(object);
}

// Runs the hooks and unlinks the object but does not free it: the caller erases it from the list
// later. The children are walked through a copy because each one detaches itself from this object
// on its way out.
void Scene::RemoveNow(GameObject& o) {
    // Children first, so that a parent's OnDestroy still sees a consistent object.
    for (Transform* k : ChildrenCopy(o.transform)) RemoveNow(k->Object());
    for (auto& c : o.components) {
        if (c->removed) continue;
        o.RunDisableHooks(*c);
        StopRoutinesOf(*c);
        // OnDestroy is paired with OnCreate: a component that was never created is removed without
        // it.
        if (c->created) c->OnDestroy();
        c->removed = true;
    }
    o.transform.DetachFromParent();
    o.live = false;
}

void Scene::Clear() {
    // Marking everything first keeps the tag and type lookups from returning objects while the
    // hooks below tear the scene down.
    for (auto& o : objects) o->destroyPending = true;
    std::vector<GameObject*> roots = Roots();
    for (GameObject* r : roots) RemoveNow(*r);
    running.clear();
    for (auto* runners : {&stepRunners, &frameRunners, &lateRunners}) runners->clear();
    pendingRun.clear();
    pendingSorted = 0;
    invokes.clear();
    for (auto& r : routines)
        if (r.handle && !r.running) r.handle.destroy();
    routines.clear();
    delayedDestroys.clear();
    objects.clear();
    anyDestroyed = false;
}

std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects)
        if (!o->transform.parent()) out.push_back(o.get());
    return out;
}

// Returns the first match in creation order. Dormant, inactive and marked objects are passed over.
GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto& o : objects)
        if (o->live && !o->destroyPending && o->activeInHierarchyFlag && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects)
        if (o->live && !o->destroyPending && o->activeInHierarchyFlag && o->tag == tag)
            out.push_back(o.get());
    return out;
}

// "Canvas/MainMenu" splits at index 6 into the root name "Canvas" and the rest "MainMenu". If one
// root of that name lacks the rest, the search goes on to the next. Inactive objects are found
// too, unlike in the tag lookups.
GameObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& o : objects) {
        if (o->transform.parent() || o->destroyPending || o->name != rootName) continue;
        if (slash == std::string_view::npos) return o.get();
        if (Transform* t = o->transform.Find(path.substr(slash + 1))) return &t->Object();
    }
    return nullptr;
}

void Scene::SortPending() {
    // (order, sequence) is unique per component, so the plain sort keeps the order and, unlike a
    // stable sort, needs no buffer from the heap; the merge goes through kept memory.
    const auto front = pendingRun.begin() + static_cast<std::ptrdiff_t>(pendingSorted);
    std::sort(front, pendingRun.end(), RunsBefore);
    // With five entries and pendingSorted at 3, the last two were sorted above and are now merged
    // with the first three. std::merge must not write over its input, so the result goes to
    // startScratch and is swapped in. With no sorted front, the sort has already done the whole
    // job.
    if (pendingSorted > 0 && front != pendingRun.end()) {
        startScratch.resize(pendingRun.size());
        std::merge(pendingRun.begin(), front, front, pendingRun.end(), startScratch.begin(), RunsBefore);
        pendingRun.swap(startScratch);
        startScratch.clear();
    }
    pendingSorted = pendingRun.size();
}

// Closes the gaps in place. Survivors from the sorted front are counted apart: with four entries,
// a front of 3 and the second entry gone, three are kept and the front becomes 2.
template <class Gone>
void Scene::DropPending(Gone gone) {
    size_t kept = 0, keptSorted = 0;
    for (size_t i = 0; i < pendingRun.size(); ++i) {
        Component* c = pendingRun[i];
        if (gone(c)) continue;
        if (i < pendingSorted) ++keptSorted;
        pendingRun[kept++] = c;
    }
    pendingRun.resize(kept);
    pendingSorted = keptSorted;
}

void Scene::StartPass() {
    if (!startWanted) return;
    // Cleared before any OnStart runs, so a component registered during the pass sets it again for
    // the next one.
    startWanted = false;
    // Most passes follow an object switched on whose components started long ago; when nothing
    // that waits can start now, there is nothing to order.
    bool anyReady = false;
    for (Component* c : pendingRun)
        if (!c->removed && !c->started && c->IsActiveAndEnabled()) {
            anyReady = true;
            break;
        }
    if (!anyReady) {
        DropPending([](const Component* c) { return c->removed || c->started; });
        return;
    }
    // Components created by OnStart are started in the same pass; bounded for safety.
    for (int round = 0; round < 64 && !pendingRun.empty(); ++round) {
        SortPending();
        // OnStart may register components, which appends to pendingRun. Swapping the list out
        // first means the loop below walks a vector that registration does not grow.
        startScratch.swap(pendingRun);
        pendingRun.clear();
        pendingSorted = 0;
        bool progressed = false;
        for (Component* c : startScratch) {
            if (c->removed || c->started) continue;
            if (!c->IsActiveAndEnabled()) {
                // Starts when first enabled. Left in run order, unless a component made by an
                // OnStart of this round came in between.
                if (pendingSorted == pendingRun.size()) ++pendingSorted;
                // If A waits, an OnStart then registers X, and B waits after it, the list is A, X,
                // B and pendingSorted stays 1. The next sort orders X and B and merges A in.
                pendingRun.push_back(c);
                continue;
            }
            // The flag and the list entries are set before OnStart, so code reached from it sees a
            // started component. The insertion is sorted because a late starter may have to run
            // before components that are already running.
            c->started = true;
            progressed = true;
            for (auto* runners : {&running, &stepRunners, &frameRunners, &lateRunners})
                runners->insert(std::upper_bound(runners->begin(), runners->end(), c, RunsBefore), c);
            c->OnStart();
        }
        startScratch.clear();
        // A round that started nothing called no OnStart, so another round would find the same
        // components still waiting.
        if (!progressed) break;
    }
}

// The idle bit is read after the hook has run, and a component with the bit set is not kept. With
// four runners and the second idle, the entries 0, 2 and 3 move to 0, 1 and 2 and the list is cut
// to three. A disabled component skips its hook but keeps its place.
void Scene::RunPass(std::vector<Component*>& runners, uint8_t idle, void (Component::*hook)()) {
    // Nothing is started during a pass, so the list only shrinks here, behind the index (or all
    // at once, when a hook clears the scene).
    size_t kept = 0;
    for (size_t i = 0; i < runners.size(); ++i) {
        Component* c = runners[i];
        if (c->IsActiveAndEnabled()) (c->*hook)();
        // After a hook has cleared the scene the list is empty and c is gone, so the loop must
        // leave before reading idleHooks.
        if (i >= runners.size()) break;
        if (!(c->idleHooks & idle)) runners[kept++] = c;
    }
    // The minimum matters after such a clear: kept may exceed the new size, and a plain resize
    // would then fill the list with null pointers.
    runners.resize(std::min(kept, runners.size()));
}

// The list, the idle bit and the hook passed here must belong to the same phase; a wrong bit would
// drop components from a pass they still need.
void Scene::PhysicsStepPass() {
    RunPass(stepRunners, Component::IDLE_PHYSICS_STEP, &Component::OnPhysicsStep);
}

void Scene::FramePass() {
    RunPass(frameRunners, Component::IDLE_FRAME, &Component::OnFrame);
}

void Scene::LateFramePass() {
    RunPass(lateRunners, Component::IDLE_LATE_FRAME, &Component::OnLateFrame);
}

// The name is resolved to its operation now, so an unknown one is logged and dropped here instead
// of failing when due.
void Scene::ScheduleInvoke(Component& c, std::string_view op, float delay, float rate) {
    const OpInfo* info = TypeRegistry::Get().FindOp(c, op);
    if (!info) {
        Log::Engine("core", std::string("cannot schedule '") + std::string(op) + "': no such operation on " +
                                c.TypeName());
        return;
    }
    InvokeEntry e;
    e.target = Ref<Component>(c);
    e.op = info;
    e.due = engine->clock.time + std::max(0.0f, delay);
    // The sign of rate picks the kind of call: a negative rate fires once, while zero or more
    // repeats. A negative delay counts as zero.
    e.repeating = rate >= 0;
    e.rate = std::max(rate, 0.0f);
    e.seq = nextSequence++;
    invokes.push_back(e);
}

// Only flags the entries. RunDueInvokes erases them after its calls, so cancelling from inside a
// delayed call does not shift the list under it.
void Scene::CancelInvokes(const Component& c, std::string_view op) {
    for (auto& e : invokes)
        if (e.target.Get() == &c && e.op->name == op) e.cancelled = true;
}

void Scene::CancelAllInvokes(const Component& c) {
    for (auto& e : invokes)
        if (e.target.Get() == &c) e.cancelled = true;
}

// An empty op matches any pending call on the component.
bool Scene::HasInvoke(const Component& c, std::string_view op) const {
    for (auto& e : invokes)
        if (!e.cancelled && e.target.Get() == &c && (op.empty() || e.op->name == op)) return true;
    return false;
}

size_t Scene::PendingInvokeCount() const {
    size_t n = 0;
    for (auto& e : invokes)
        if (!e.cancelled && e.target) ++n;
    return n;
}

// Each pass runs copies of the due entries, ordered by due time and then by scheduling. At time
// 10, a call due at 9.2 with rate 0.5 fires in the first pass, moves to 9.7, fires again in the
// second and then waits at 10.2. What is still behind after 16 passes is left for the next call.
void Scene::RunDueInvokes() {
    const double now = engine->clock.time;
    // A repeating call that fell behind fires again in a later pass; passes are bounded.
    for (int pass = 0; pass < 16; ++pass) {
        dueScratch.clear();
        for (auto& e : invokes)
            if (!e.cancelled && e.due <= now) dueScratch.push_back(e);
        if (dueScratch.empty()) break;
        std::sort(dueScratch.begin(), dueScratch.end(), [](const InvokeEntry& a, const InvokeEntry& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        for (const InvokeEntry& d : dueScratch) {
            // Look the entry up again: an earlier call may have cancelled it or grown the list.
            auto it = std::find_if(invokes.begin(), invokes.end(),
                                   [&](const InvokeEntry& e) { return e.seq == d.seq; });
            if (it == invokes.end() || it->cancelled) continue;
            Component* c = it->target.Get();
            if (!c || c->removed) {
                it->cancelled = true;
                continue;
            }
            // The entry is updated before the call, because the call may grow the vector and leave
            // the iterator dangling. Stepping from the old due time, not from now, keeps a
            // repeating call from drifting, and the small minimum makes a rate of zero still
            // advance.
            if (it->repeating)
                it->due += std::max(it->rate, 1e-4f);
            else
                it->cancelled = true;  // consumed
            d.op->call(*c);
        }
        std::erase_if(invokes, [](const InvokeEntry& e) { return e.cancelled || !e.target; });
    }
}

// Release takes the handle out of the Routine, whose destructor would otherwise destroy the frame.
// From here on the scene has to destroy it.
RoutineHandle Scene::AddRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.IsActiveAndEnabled()) {
        h.destroy();  // a routine cannot start on an inactive component
        return {};
    }
    uint64_t id = nextRoutineId++;
    // The entry is stored as running before the first step, so a stop requested from inside that
    // step only sets a flag instead of destroying a frame that is executing.
    routines.push_back({id, Ref<Component>(owner), h, true, false});
    h.resume();
    // The vector may have grown during the first step; find the entry again.
    for (size_t i = 0; i < routines.size(); ++i) {
        if (routines[i].id != id) continue;
        routines[i].running = false;
        if (h.done() || routines[i].stopped) {
            h.destroy();
            routines.erase(routines.begin() + static_cast<long>(i));
        }
        break;
    }
    // The id is returned even if the routine finished in its first step; stopping it later matches
    // no entry and does nothing. Ids start at 1, so the default handle matches none either.
    return {id};
}

void Scene::StopRoutine(RoutineHandle rh) {
    for (size_t i = 0; i < routines.size(); ++i) {
        if (routines[i].id != rh.id) continue;
        if (routines[i].running) {
            routines[i].stopped = true;  // destroyed when it next suspends
        } else {
            routines[i].handle.destroy();
            routines.erase(routines.begin() + static_cast<long>(i));
        }
        return;
    }
}

// The index moves on only when nothing was erased, since erasing brings the next entry to the same
// place.
void Scene::StopRoutinesOf(const Component& owner) {
    for (size_t i = 0; i < routines.size();) {
        RoutineEntry& r = routines[i];
        if (r.owner.Get() == &owner && !r.stopped) {
            if (r.running) {
                r.stopped = true;
                ++i;
            } else {
                r.handle.destroy();
                routines.erase(routines.begin() + static_cast<long>(i));
            }
        } else {
            ++i;
        }
    }
}

size_t Scene::RoutineCount() const {
    return routines.size();
}

size_t Scene::OrphanedWorkCount() const {
    size_t n = 0;
    for (auto& e : invokes)
        if (!e.target) ++n;
    for (auto& r : routines)
        if (!r.owner) ++n;
    return n;
}

void Scene::RunDueRoutines() {
    const GameClock& clock = engine->clock;
    // Routines started during this pass wait for a later frame, so walk only the current ones.
    const size_t count = routines.size();
    // Ids rise along the vector, as entries are appended and erased in order. An id therefore
    // still marks the end of this pass after erasures have shifted the indexes.
    uint64_t lastId = count ? routines[count - 1].id : 0;
    for (size_t i = 0; i < routines.size();) {
        RoutineEntry& r = routines[i];
        if (r.id > lastId) break;
        auto& p = r.handle.promise();
        // A routine that suspended in frame 100 can resume in frame 101 at the earliest, even if
        // its waiting time is already over.
        bool due =
            !r.stopped && p.suspendFrame < clock.frameCount && (!p.waitingTime || clock.time >= p.waitUntil);
        Component* owner = r.owner.Get();
        if (due && (!owner || !owner->IsActiveAndEnabled())) due = false;
        if (due) {
            // The id and the handle are copied because r may dangle after the resume, which can
            // add or erase entries.
            uint64_t id = r.id;
            Routine::Handle h = r.handle;
            r.running = true;
            h.resume();
            // Find it again: the list may have changed during the step.
            size_t j = 0;
            while (j < routines.size() && routines[j].id != id) ++j;
            if (j < routines.size()) {
                routines[j].running = false;
                if (h.done() || routines[j].stopped) {
                    h.destroy();
                    routines.erase(routines.begin() + static_cast<long>(j));
                    // Continues from where the entry is now, not from where it was. If the routine
                    // at index 3 stops the one at index 1, it is found again at 2, and the walk
                    // goes on at 2 if it was erased or at 3 if not.
                    i = j;
                    continue;
                }
                i = j + 1;
            }
            continue;
        }
        if (r.stopped && !r.running) {
            r.handle.destroy();
            routines.erase(routines.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
}

void Scene::EndOfFrame() {
    const double now = engine->clock.time;
    for (auto& d : delayedDestroys)
        if (d.due <= now)
            if (GameObject* g = d.object.Get()) MarkDestroyed(*g);
    std::erase_if(delayedDestroys, [&](const DelayedDestroy& d) { return d.due <= now || !d.object; });
    if (!anyDestroyed) return;
    // Kept between frames: removing objects during a match does not allocate.
    std::vector<GameObject*>& tops = removeScratch;
    // An OnDestroy may destroy other objects; they are removed in this frame too, hooks and all.
    for (bool first = true; anyDestroyed; first = false) {
        // Reset before the hooks run, so a Destroy made from an OnDestroy sets it again and brings
        // another round.
        anyDestroyed = false;
        tops.clear();
        for (auto& o : objects) {
            // After the first round, only those marked since: the others are gone already.
            if (!o->destroyPending || (!first && !o->live)) continue;
            // Only the topmost marked objects are collected, as RemoveNow takes their children
            // along.
            Transform* p = o->transform.parent();
            if (!p || !p->Object().destroyPending) tops.push_back(o.get());
        }
        for (GameObject* t : tops) RemoveNow(*t);
    }
    tops.clear();
    // The lists must be purged before the objects are erased below, since the test reads the
    // components themselves.
    for (auto* runners : {&running, &stepRunners, &frameRunners, &lateRunners})
        std::erase_if(*runners, [](Component* c) { return c->removed; });
    // Goes through DropPending and not a plain erase, because pendingSorted has to shrink with the
    // list.
    DropPending([](const Component* c) { return c->removed; });
    std::erase_if(invokes, [](const InvokeEntry& e) {
        Component* c = e.target.Get();
        return !c || c->removed;
    });
    std::erase_if(objects, [](const std::unique_ptr<GameObject>& o) { return o->destroyPending; });
}

}  // namespace eng
