/*
 * Plays short scale, bob and fade clips on scene nodes and reads their definitions from JSON.
 * Objects that call Track join one shared AnimationSystem, whose frame pass calls their Advance. A
 * ClipPlayer keeps the running clip and its elapsed time; Start and Advance both go through Apply,
 * which eases the time and writes the result to the node's transform or colour. End events reach
 * components by operation name and may start or stop animations, so the code finishes its own
 * state changes before it calls them. ReadClip is registered as the value reader for clips.
 */
#include "engine/render/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ValueReaders.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace eng {

namespace {

// Maps 0..1 onto 0..1 with both ends fixed. For t = 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and
// EaseInOut 0.125; the two halves of EaseInOut meet at 0.5.
float Eased(ClipEase e, float t) {
    switch (e) {
        case ClipEase::Linear:
            return t;
        case ClipEase::EaseIn:
            return t * t;
        case ClipEase::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case ClipEase::EaseInOut:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

// Looks the field up by name through reflection; null when the type is not registered, has no such
// field or the field is not a Color. The exact type check is what makes the cast below valid.
Color* ColorField(Component& c, const std::string& property) {
    const TypeInfo* type = TypeRegistry::Get().Find(c.TypeName());
    const FieldInfo* f = type ? type->FindField(property) : nullptr;
    if (!f || f->type != typeid(Color)) return nullptr;
    return static_cast<Color*>(f->address(c));
}

// Holds plain pointers it does not own, for all engines together; an Animated takes itself out in
// its destructor.
class AnimationSystem : public EngineSystem {
public:
    static AnimationSystem& Get() {
        static AnimationSystem s;
        return s;
    }
    void Add(Animated* a) {
        // A second Add of the same object is ignored; a duplicate would advance it twice per
        // frame.
        if (std::find(items.begin(), items.end(), a) == items.end()) items.push_back(a);
    }
    void Remove(Animated* a) {
        auto it = std::find(items.begin(), items.end(), a);
        if (it == items.end()) return;
        // Erasing during the pass would shift later items down, and the index loop would skip one.
        if (walking)
            *it = nullptr;  // compacted after the pass
        else
            items.erase(it);
    }
    void OnAnimate(Engine& engine) override {
        const float dt = engine.clock.deltaTime;
        // Events may start or stop other animations: walk by index, skip what was removed.
        walking = true;
        // The size is read afresh each round, so an animation added by an event is reached in this
        // same pass; an iterator would not survive the vector's growth.
        for (size_t i = 0; i < items.size(); ++i) {
            Animated* a = items[i];
            // The list is shared, so items of another engine are left for that engine's own pass.
            if (!a || &a->Self().GetScene().GetEngine() != &engine) continue;
            if (a->Self().IsActiveAndEnabled()) a->Advance(dt);
        }
        walking = false;
        std::erase(items, nullptr);
    }

private:
    std::vector<Animated*> items;
    bool walking = false;
};

}  // namespace

Animated::~Animated() {
    // Untrack uses only the pointer. Self() must not be called here, as the derived part is
    // already destroyed.
    Untrack();
}
void Animated::Track() {
    AnimationSystem::Get().Add(this);
    Self().GetScene().GetEngine().AddSystem(AnimationSystem::Get());
}
void Animated::Untrack() {
    AnimationSystem::Get().Remove(this);
}

// Runs the operation on each component that has it, in component order, including ones added to
// the end meanwhile. The list is fetched anew each round because a call may change it.
void CallAnimationEvent(GameObject& node, const std::string& op) {
    bool called = false;
    // Index loop: the operation may add components to the node.
    for (size_t i = 0; i < node.Components().size(); ++i) {
        Component& c = *node.Components()[i];
        if (TypeRegistry::Get().FindOp(c, op)) {
            TypeRegistry::Get().Call(c, op);
            called = true;
        }
    }
    if (!called)
        Log::Engine("render", "animation event '" + op + "' on '" + node.Name() + "': no component has it");
}

void ClipPlayer::Start(const AnimationClip& c, Component& owner) {
    // Captured only once per player. Taken at each start, it could pick up a half-grown size as
    // the node's own, and repeated cuts would shrink the node step by step.
    if (!baseCaptured) {
        baseScale = owner.GetTransform().localScale();
        baseCaptured = true;
    }
    if (clip && clip->kind == ClipKind::Scale && &c != clip) {
        // A scale clip cut short would leave the node at whatever size it had reached (a car's
        // spawn pop cut by its first steering stays at a fifth of its size): it ends as if it had
        // played out, a looping one at the node's own scale.
        owner.GetTransform().SetLocalScale(clip->loop ? baseScale : baseScale * clip->to);
    }
    if (bobOffset != 0) {
        // A bob cut short gives its lift back before the next clip.
        Vec3 p = owner.GetTransform().localPosition();
        p.y -= bobOffset;
        owner.GetTransform().SetLocalPosition(p);
        bobOffset = 0;
    }
    // Only the address is kept, so the clip must stay alive and in place while it plays.
    clip = &c;
    elapsed = 0;
    // Shows the first value at once, so the node does not keep its old look until the next
    // advance.
    Apply(0, owner);
}

// 0 when nothing plays, which includes the time after a non-looping clip has ended; a clip without
// duration counts as complete.
float ClipPlayer::NormalizedTime() const {
    if (!clip) return 0;
    return clip->duration > 0 ? elapsed / clip->duration : 1;
}

bool ClipPlayer::Advance(float dt, Component& owner) {
    if (!clip) return false;
    const AnimationClip& c = *clip;
    elapsed += dt;
    if (c.duration <= 0 || elapsed >= c.duration) {
        // A looping clip of zero duration falls through and ends like a plain one, which also
        // keeps the zero out of fmod.
        if (c.loop && c.duration > 0) {
            // Keeps the overshoot so the loop stays in time: with a duration of 0.4, an elapsed
            // 0.43 goes on at 0.03. A step longer than several cycles still calls the end event
            // once.
            elapsed = std::fmod(elapsed, c.duration);
            Apply(elapsed / c.duration, owner);
            if (!c.endEvent.empty()) CallAnimationEvent(owner.Object(), c.endEvent);
            return false;
        }
        Apply(1, owner);
        // Cleared before the event, because the event may start a new clip on this player;
        // clearing afterwards would wipe that one out.
        clip = nullptr;
        if (!c.endEvent.empty()) CallAnimationEvent(owner.Object(), c.endEvent);
        return true;
    }
    Apply(elapsed / c.duration, owner);
    return false;
}

// Needs a current clip. The time is clamped before easing, so the end values are not overshot.
void ClipPlayer::Apply(float t, Component& owner) {
    const AnimationClip& c = *clip;
    const float e = Eased(c.ease, std::clamp(t, 0.0f, 1.0f));
    Transform& tr = owner.GetTransform();
    switch (c.kind) {
        case ClipKind::Scale:
            // Works per axis from the captured scale, not the present one: base 2, from 0, to 1
            // and e = 0.25 give 0.5.
            tr.SetLocalScale(baseScale * (c.from + (c.to - c.from) * e));
            break;
        case ClipKind::Bob: {
            // Added to wherever the node is, so that a moving node keeps moving.
            const float offset = c.amplitude * std::sin(2 * PI * e);
            Vec3 p = tr.localPosition();
            // Adds only the change since the last call: a lift going from 0.02 to 0.03 raises the
            // node by 0.01. With amplitude 0.03 the peak of +0.03 comes at e = 0.25 and the low of
            // -0.03 at 0.75.
            p.y += offset - bobOffset;
            bobOffset = offset;
            tr.SetLocalPosition(p);
            break;
        }
        case ClipKind::Fade: {
            const float alpha = c.fromAlpha + (c.toAlpha - c.fromAlpha) * e;
            bool faded = false;
            for (auto& comp : owner.Object().Components())
                if (Color* col = ColorField(*comp, c.property)) {
                    col->a = alpha;
                    faded = true;
                    break;
                }
            // Warned once per player, since this runs on each advance and would flood the log.
            if (!faded && !warnedNoColor) {
                warnedNoColor = true;
                Log::Engine("render", "clip '" + c.name + "' on '" + owner.Object().Name() +
                                          "' fades nothing: no component has a colour field '" + c.property +
                                          "'");
            }
            break;
        }
    }
}

namespace {

using nlohmann::json;

// One clip's keys as read: each check either passes or says in `expected` what the key wanted.
struct ClipKeys {
    const json& v;
    std::string& expected;

    // Always returns false, so a check can end in `condition || Fail(...)`.
    bool Fail(const std::string& key, const std::string& what) const {
        expected = "a clip whose \"" + key + "\" is " + what;
        return false;
    }
    bool Number(const char* key, float& out) const {
        auto it = v.find(key);
        // A missing key is no error: the clip keeps its default. The other optional keys work the
        // same way.
        if (it == v.end()) return true;
        if (!it->is_number()) return Fail(key, "a number");
        out = it->get<float>();
        // Catches numbers that do not fit a float, such as 1e39, which turn infinite.
        return std::isfinite(out) || Fail(key, "a finite number");
    }
    bool Text(const char* key, std::string& out) const {
        auto it = v.find(key);
        if (it == v.end()) return true;
        if (!it->is_string()) return Fail(key, "a text");
        out = it->get<std::string>();
        return true;
    }
    bool Scale(const char* key, Vec3& out) const {
        auto it = v.find(key);
        if (it == v.end()) return true;
        if (it->is_number()) {
            // One number fills all three axes: 0.5 becomes (0.5, 0.5, 0.5).
            out = Vec3(it->get<float>());
            return true;
        }
        std::string e;
        // The Vec3 reader must be registered by the time a clip is read, as the lookup is not
        // checked. Its own message in `e` is dropped for one that also allows a plain number.
        return (*FindValueReader(typeid(Vec3)))(&out, *it, e) || Fail(key, "a number or [x, y, z]");
    }
    // Rejects unknown keys, so a misspelt "duraton" is reported instead of quietly leaving the
    // default. A new key must be added both to KEYS and to the message.
    bool OnlyClipKeys() const {
        static const char* const KEYS[] = {"name",     "clip",     "duration",  "loop",      "ease",
                                           "from",     "to",       "amplitude", "fromAlpha", "toAlpha",
                                           "property", "endEvent", "next"};
        for (auto& [key, value] : v.items())
            if (std::find_if(std::begin(KEYS), std::end(KEYS),
                             [&name = key](const char* k) { return name == k; }) == std::end(KEYS))
                return Fail(
                    key,
                    "not a clip key (name, clip, duration, loop, ease, from, to, amplitude, fromAlpha, "
                    "toAlpha, property, endEvent, next)");
        return true;
    }
    bool Kind(ClipKind& out) const {
        std::string kind = "scale";
        if (!Text("clip", kind)) return false;
        if (kind == "scale")
            out = ClipKind::Scale;
        else if (kind == "bob")
            out = ClipKind::Bob;
        else if (kind == "fade")
            out = ClipKind::Fade;
        else
            return Fail("clip", "scale, bob or fade");
        return true;
    }
    bool Ease(ClipEase& out) const {
        std::string ease = "linear";
        if (!Text("ease", ease)) return false;
        static const std::pair<const char*, ClipEase> EASES[] = {{"linear", ClipEase::Linear},
                                                                 {"easeIn", ClipEase::EaseIn},
                                                                 {"easeOut", ClipEase::EaseOut},
                                                                 {"easeInOut", ClipEase::EaseInOut}};
        auto e = std::find_if(std::begin(EASES), std::end(EASES), [&](auto& p) { return ease == p.first; });
        if (e == std::end(EASES)) return Fail("ease", "linear, easeIn, easeOut or easeInOut");
        out = e->second;
        return true;
    }
    bool Loop(bool& out) const {
        auto it = v.find("loop");
        if (it == v.end()) return true;
        if (!it->is_boolean()) return Fail("loop", "true or false");
        out = it->get<bool>();
        return true;
    }
};

// Sets a general message first, which Fail replaces with one about the offending key. `expected`
// means something only when the result is false, and the clip may then be partly filled.
bool ReadClip(AnimationClip& c, const json& v, std::string& expected) {
    expected = "a clip {\"name\", \"clip\": scale|bob|fade, \"duration\", ...}";
    if (!v.is_object()) return false;
    const ClipKeys keys{v, expected};
    if (!keys.OnlyClipKeys()) return false;
    if (!keys.Text("name", c.name)) return false;
    if (c.name.empty()) return keys.Fail("name", "a non-empty text");
    if (!keys.Kind(c.kind) || !keys.Ease(c.ease) || !keys.Loop(c.loop)) return false;
    if (!keys.Number("duration", c.duration) || !keys.Number("amplitude", c.amplitude) ||
        !keys.Number("fromAlpha", c.fromAlpha) || !keys.Number("toAlpha", c.toAlpha) ||
        !keys.Scale("from", c.from) || !keys.Scale("to", c.to) || !keys.Text("property", c.property) ||
        !keys.Text("endEvent", c.endEvent) || !keys.Text("next", c.next))
        return false;
    if (c.duration < 0) return keys.Fail("duration", "zero or more seconds");
    return true;
}

// Registers the reader during static initialization; the comma expression merely gives the
// constant a value.
const bool clipReader = (RegisterValueReader<AnimationClip>(ReadClip), true);

}  // namespace

}  // namespace eng
