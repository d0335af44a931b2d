// Making objects of a loaded template: the whole tree in one go, its references bound, or nothing
// of it when one cannot be.
#include "engine/assets/Template.h"
#include "engine/assets/TemplateData.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace eng {

namespace {

// `objects` runs parallel to TemplateData::nodes, with null at 0 for a scene. `roots` holds the
// objects without a parent inside the template: one for a template, one per tree for a scene.
// Neither owns them.
struct Built {
    std::vector<GameObject*> objects;
    std::vector<GameObject*> roots;
};

// assignRef() tells by its result whether the thing offered suits the field. With index 1 and
// three components of which the first and third fit, the first raises `seen` to 1 and the third
// then matches. SetFields() goes by `error`, not by the result.
bool Bind(const CompiledField& f, void* slot, const RefTarget& t, const Built& built, std::string& error) {
    // An empty reference leaves the slot untouched.
    if (t.node < 0) return true;
    GameObject& g = *built.objects[static_cast<size_t>(t.node)];
    if (t.index == 0 && (f.info->assignRef(slot, g) || f.info->assignRef(slot, g.GetTransform())))
        return true;
    int seen = 0;
    for (auto& c : g.Components())
        if (f.info->assignRef(slot, *c) && seen++ == t.index) return true;
    error = AssetError(*f.file, *f.path,
                       "expected the object \"" + ShownText(g.Name()) +
                           "\" to have a component of the field's type" +
                           (t.index ? " (number " + std::to_string(t.index) + ")" : ""));
    return false;
}

// Creates every object of the tree with its components, fields not yet set.
void MakeObjects(Scene& scene, const TemplateData& d, Transform* parent, Built& built,
                 std::vector<eng::Component*>& comps) {
    built.objects.assign(d.nodes.size(), nullptr);
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const CompiledNode& n = d.nodes[i];
        // Its entry in `objects` stays null, which makes the trees below it fall back to `parent`.
        if (d.scene && i == 0) continue;
        // Nodes list parents before children, so the parent's object has been made by now.
        Transform* p = n.parent >= 0 && built.objects[static_cast<size_t>(n.parent)]
                           ? &built.objects[static_cast<size_t>(n.parent)]->GetTransform()
                           : parent;
        GameObject& o = scene.CreateObject(n.name, p);
        built.objects[i] = &o;
        if (n.parent < 0 || (d.scene && n.parent == 0)) built.roots.push_back(&o);
        o.SetTag(n.tag);
        o.SetLayer(n.layer);
        o.SetActive(n.active);
        Transform& tr = o.GetTransform();
        tr.SetLocalPosition(n.position);
        tr.SetLocalRotation(n.rotation);
        tr.SetLocalScale(n.scale);
        // `comps` lists the components node by node in compiled order; SetFields() counts through
        // the same order to find them again.
        for (const CompiledComponent& c : n.components) comps.push_back(&o.AttachComponent(c.type->create()));
    }
}

// Sets every field of the made components, binding references to the objects made; the first
// reference that cannot be bound is the error.
std::string SetFields(const TemplateData& d, const Built& built, const std::vector<eng::Component*>& comps) {
    // Runs after MakeObjects() has finished, since a reference may point to an object further on
    // in the tree.
    std::string error;
    size_t ci = 0;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        for (const CompiledComponent& c : d.nodes[i].components) {
            eng::Component& comp = *comps[ci++];
            for (const CompiledField& f : c.fields) {
                void* field = f.info->address(comp);
                if (!f.isRef) {
                    f.info->copyValue(field, f.value.get());
                    continue;
                }
                if (f.info->isVector) {
                    // One element per target, empty references included, so places in the list
                    // match those in the file.
                    f.info->resize(field, f.targets.size());
                    for (size_t k = 0; k < f.targets.size() && error.empty(); ++k)
                        Bind(f, f.info->element(field, k), f.targets[k], built, error);
                } else {
                    Bind(f, field, f.targets[0], built, error);
                }
                if (!error.empty()) return error;
            }
        }
    }
    return error;
}

// Once construction has begun, either DiscardConstruction() or EndConstruction() closes it.
// `position` and `rotation` come together or are both null, as only the first is tested.
GameObject* Build(Scene& scene, const Template& t, const Vec3* position, const Quat* rotation,
                  Transform* parent, std::string* errorOut) {
    const TemplateData& d = t.Data();
    Built built;
    std::vector<eng::Component*> comps;
    scene.BeginConstruction();
    MakeObjects(scene, d, parent, built, comps);
    if (const std::string error = SetFields(d, built, comps); !error.empty()) {
        scene.DiscardConstruction(built.roots);
        Log::Engine("assets", error);
        if (errorOut) *errorOut = error;
        return nullptr;
    }
    // A template's node 0 is its one root, so roots[0] exists here. The given pose replaces the
    // position and rotation from the file, while the scale stays. A scene ignores the pose.
    if (!d.scene && position) {
        Transform& tr = built.roots[0]->GetTransform();
        tr.SetPosition(*position);
        tr.SetRotation(*rotation);
    }
    scene.EndConstruction(built.roots);
    return built.roots.empty() ? nullptr : built.roots[0];
}

// With a parent the new objects join its scene, and Engine::Current() is not asked.
Scene& SceneFor(Transform* parent) {
    return parent ? parent->Object().GetScene() : Engine::Current().GetScene();
}

}  // namespace

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent,
                        std::string* error) {
    return Build(SceneFor(parent), t, &position, &rotation, parent, error);
}

// The root keeps the position and rotation from the file, relative to `parent`.
GameObject* Instantiate(const Template& t, Transform* parent, std::string* error) {
    return Build(SceneFor(parent), t, nullptr, nullptr, parent, error);
}

GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vec3& position, const Quat& rotation,
                        Transform* parent, std::string* error) {
    if (!t) {
        const std::string msg = "cannot instantiate an empty template reference";
        Log::Engine("assets", msg);
        if (error) *error = msg;
        return nullptr;
    }
    return Instantiate(*t, position, rotation, parent, error);
}

GameObject* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                        Transform* parent, std::string* error) {
    auto loaded = AssetLibrary::Current().Load<Template>(templatePath);
    // A failed load is tested first, so `asset` is not touched then; the message below is chosen
    // the same way.
    if (!loaded || loaded.asset->IsScene()) {
        const std::string msg =
            loaded ? "\"" + std::string(templatePath) + "\" is a scene, not a template" : loaded.error;
        Log::Engine("assets", msg);
        if (error) *error = msg;
        // Content asked for while the game runs and not there: the run cannot go on as made.
        if (Engine::HasCurrent()) Engine::Current().Fail(msg);
        return nullptr;
    }
    return Instantiate(*loaded.asset, position, rotation, parent, error);
}

// `name` comes without the "scenes/" prefix. The trees are added to `scene` itself, whether or not
// it is the current engine's, and nothing is cleared here first.
bool LoadSceneInto(Scene& scene, std::string_view name, AssetLibrary& library, std::string* error) {
    auto loaded = library.Load<Template>("scenes/" + std::string(name));
    std::string msg = loaded.error;
    if (loaded && !loaded.asset->IsScene()) msg = "\"scenes/" + std::string(name) + "\" is not a scene";
    if (!msg.empty()) {
        Log::Engine("assets", msg);
        if (error) *error = msg;
        return false;
    }
    // Build() returns nullptr when it made no root, which the line below would take for a failure,
    // so a scene with no nodes is answered here.
    if (loaded.asset->NodeCount() == 0) return true;
    return Build(scene, *loaded.asset, nullptr, nullptr, nullptr, error) != nullptr;
}

}  // namespace eng
