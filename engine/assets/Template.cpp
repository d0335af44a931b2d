#include "engine/assets/Template.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "engine/assets/TemplateData.h"
#include "engine/assets/ValueReaders.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace eng {

using nlohmann::json;

namespace {

// Shipped objects are scaled from 0.6 to 1.2; a thousand times larger is no longer a game object.
constexpr Within NODE_SCALE_RANGE{-1e3, 1e3};

constexpr std::string_view NODE_KEYS[] = {"base",     "name",  "tag",        "layer",    "active", "position",
                                          "rotation", "scale", "components", "children", "remove"};

// Every node, component and field gets one of these, so each is built in one piece. Only a key
// the file made up can be long, and only a message shows it: it is cut there.
std::string Pointer(const std::string& path, std::string_view key) {
    const std::string cut = key.size() > 60 ? ShownText(key) : std::string();
    if (!cut.empty()) key = cut;
    std::string p;
    p.reserve(path.size() + 1 + key.size());
    p += path;
    p += '/';
    for (char c : key) {
        if (c == '~')
            p += "~0";
        else if (c == '/')
            p += "~1";
        else
            p += c;
    }
    return p;
}
std::string Pointer(const std::string& path, size_t index) {
    char digits[24];
    const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), index);
    (void)ec;
    std::string p;
    p.reserve(path.size() + 1 + static_cast<size_t>(end - digits));
    p += path;
    p += '/';
    p.append(digits, end);
    return p;
}

// Whether a component of type `have` can sit in a reference to `want`, by the C++ types (a
// registration may not name its base). Asked of a sample component once per pair.
bool Fits(const TypeInfo& have, const TypeInfo& want) {
    static std::map<std::pair<const TypeInfo*, const TypeInfo*>, bool> known;
    auto key = std::make_pair(&have, &want);
    if (auto it = known.find(key); it != known.end()) return it->second;
    std::unique_ptr<eng::Component> sample = have.create();
    const bool fits = sample && want.isInstance(*sample);
    known.emplace(key, fits);
    return fits;
}

// Builds the description tree of one file, following "base" into other templates.
class Parser {
public:
    Parser(AssetLibrary& lib, const std::string& f, TemplateData& d)
        : library(lib), file(std::make_shared<const std::string>(f)), data(d) {}

    std::string error;

    bool Fail(const std::string& path, const std::string& what) {
        error = AssetError(*file, path, what);
        return false;
    }

    // Fills `node` from `j`. `scope` is the root of the tree the values are written in, `top` the
    // top of the file ("#/..." paths).
    bool Node(const json& j, const std::string& path, int scope, int top, NodeDesc& node) {
        if (!j.is_object()) return Fail(path, "expected an object (a node), got " + Shown(j));
        for (auto& [key, value] : j.items()) {
            if (std::find(std::begin(NODE_KEYS), std::end(NODE_KEYS), key) == std::end(NODE_KEYS)) {
                std::string known;
                for (std::string_view k : NODE_KEYS) known += (known.empty() ? "" : ", ") + std::string(k);
                return Fail(Pointer(path, key), "expected a node key (" + known + ")");
            }
        }
        if (auto it = j.find("base"); it != j.end())
            if (!Base(*it, Pointer(path, "base"), node)) return false;
        if (!node.file) {
            node.file = file;
            node.path = std::make_shared<const std::string>(path);
        }
        std::string expected;
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) return Fail(Pointer(path, "name"), "expected a text, got " + Shown(*it));
            node.name = it->get<std::string>();
        }
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) return Fail(Pointer(path, "tag"), "expected a text, got " + Shown(*it));
            node.tag = it->get<std::string>();
        }
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 31)
                return Fail(Pointer(path, "layer"), "expected an integer from 0 to 31, got " + Shown(*it));
            node.layer = it->get<int>();
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean())
                return Fail(Pointer(path, "active"), "expected true or false, got " + Shown(*it));
            node.active = it->get<bool>();
        }
        if (!Value<Vec3>(j, "position", path, node.position)) return false;
        if (!Value<Quat>(j, "rotation", path, node.rotation)) return false;
        if (!Value<Vec3>(j, "scale", path, node.scale)) return false;
        if (auto it = j.find("components"); it != j.end())
            if (!Components(*it, Pointer(path, "components"), scope, top, node)) return false;
        if (auto it = j.find("children"); it != j.end())
            if (!Children(*it, Pointer(path, "children"), scope, top, node)) return false;
        return true;
    }

private:
    template <class T>
    bool Value(const json& j, const char* key, const std::string& path, T& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        const Within range = std::string_view(key) == "scale" ? NODE_SCALE_RANGE : FILE_NUMBER_RANGE;
        if (std::string problem = OutOfRange(*it, range); !problem.empty())
            return Fail(Pointer(path, key), problem);
        std::string expected;
        if (!(*FindValueReader(typeid(T)))(&out, *it, expected))
            return Fail(Pointer(path, key), "expected " + expected + ", got " + Shown(*it));
        return true;
    }

    bool Base(const json& v, const std::string& path, NodeDesc& node) {
        if (!v.is_string() || v.get<std::string>().rfind("@", 0) != 0)
            return Fail(path, "expected a template path \"@templates/...\", got " + Shown(v));
        auto loaded = library.Load<Template>(v.get<std::string>());
        if (!loaded) {
            // A broken base names its own file; a missing one is this file's fault.
            if (loaded.badReference) return Fail(path, "expected an existing template: " + loaded.error);
            error = loaded.error;
            return false;
        }
        const TemplateData& base = loaded.asset->Data();
        if (base.scene) return Fail(path, "expected a template, " + Shown(v) + " is a scene");
        // Keep the base's values alive and give its scopes fresh numbers in this tree.
        for (auto& d : base.documents) data.documents.push_back(d);
        std::vector<int> renumber(static_cast<size_t>(base.scopeCount), -1);
        for (int& r : renumber) r = data.scopeCount++;
        node = base.root;
        Renumber(node, renumber);
        return true;
    }

    static void Renumber(NodeDesc& n, const std::vector<int>& map) {
        for (int& s : n.scopes) s = map[static_cast<size_t>(s)];
        for (auto& c : n.components)
            for (auto& f : c.fields) {
                f.scope = map[static_cast<size_t>(f.scope)];
                f.top = map[static_cast<size_t>(f.top)];
            }
        for (auto& c : n.children) Renumber(c, map);
    }

    bool Components(const json& list, const std::string& path, int scope, int top, NodeDesc& node) {
        if (!list.is_array()) return Fail(path, "expected an array of components, got " + Shown(list));
        std::vector<std::pair<const TypeInfo*, int>> seen;  // occurrences of each type in this list
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            const std::string cpath = Pointer(path, i);
            if (!c.is_object()) return Fail(cpath, "expected an object (a component), got " + Shown(c));
            auto type = c.find("type");
            if (type == c.end() || !type->is_string())
                return Fail(Pointer(cpath, "type"), "expected the component's type name");
            const TypeInfo* info = TypeRegistry::Get().Find(type->get<std::string>());
            if (!info)
                return Fail(Pointer(cpath, "type"),
                            "expected a registered component type, got " + Shown(*type));
            if (!info->create)
                return Fail(Pointer(cpath, "type"),
                            "expected a component type that can be created, " + info->name + " cannot");
            int occurrence = 0;
            for (auto& [t, n] : seen)
                if (t == info) occurrence = ++n;
            if (occurrence == 0) seen.emplace_back(info, 0);
            // The n-th component of a type overrides the n-th one the base gave this node.
            ComponentDesc* target = nullptr;
            size_t targetIndex = 0;
            for (int k = 0; targetIndex < node.components.size(); ++targetIndex)
                if (node.components[targetIndex].type == info && k++ == occurrence) {
                    target = &node.components[targetIndex];
                    break;
                }
            bool remove = false;
            if (auto r = c.find("remove"); r != c.end()) {
                if (!r->is_boolean())
                    return Fail(Pointer(cpath, "remove"), "expected true or false, got " + Shown(*r));
                remove = r->get<bool>();
            }
            if (remove) {
                if (!target)
                    return Fail(cpath,
                                "expected a component of the base to remove, there is no such " + info->name);
                node.components.erase(node.components.begin() + static_cast<long>(targetIndex));
                continue;
            }
            if (!target) {
                node.components.push_back({info, {}, file, std::make_shared<const std::string>(cpath)});
                target = &node.components.back();
            }
            for (auto& [key, value] : c.items()) {
                if (key == "type" || key == "remove") continue;
                if (!info->FindField(key)) {
                    std::string known;
                    for (const TypeInfo* t = info; t;
                         t = t->baseName.empty() ? nullptr : TypeRegistry::Get().Find(t->baseName))
                        for (auto& f : t->fields) known += (known.empty() ? "" : ", ") + f.name;
                    return Fail(Pointer(cpath, key),
                                "expected a field of " + info->name +
                                    (known.empty() ? " (it has none)" : " (" + known + ")"));
                }
                FieldDesc fd{key,   &value, file, std::make_shared<const std::string>(Pointer(cpath, key)),
                             scope, top};
                auto same = std::find_if(target->fields.begin(), target->fields.end(),
                                         [&name = key](const FieldDesc& f) { return f.name == name; });
                if (same != target->fields.end())
                    *same = std::move(fd);
                else
                    target->fields.push_back(std::move(fd));
            }
        }
        return true;
    }

    bool Children(const json& list, const std::string& path, int scope, int top, NodeDesc& node) {
        if (!list.is_array()) return Fail(path, "expected an array of nodes, got " + Shown(list));
        const size_t inherited = node.children.size();
        std::vector<bool> matched(inherited, false);
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            const std::string cpath = Pointer(path, i);
            if (!c.is_object()) return Fail(cpath, "expected an object (a node), got " + Shown(c));
            // A child named like one the base gave overrides it; any other child is added.
            NodeDesc* target = nullptr;
            size_t targetIndex = 0;
            if (auto n = c.find("name"); n != c.end() && n->is_string())
                for (; targetIndex < inherited && targetIndex < node.children.size(); ++targetIndex)
                    if (!matched[targetIndex] && node.children[targetIndex].name == n->get<std::string>()) {
                        target = &node.children[targetIndex];
                        break;
                    }
            if (auto r = c.find("remove"); r != c.end()) {
                if (!r->is_boolean())
                    return Fail(Pointer(cpath, "remove"), "expected true or false, got " + Shown(*r));
                if (r->get<bool>()) {
                    if (!target)
                        return Fail(cpath, "expected a child of the base to remove, there is no such name");
                    node.children.erase(node.children.begin() + static_cast<long>(targetIndex));
                    matched.erase(matched.begin() + static_cast<long>(targetIndex));
                    continue;
                }
            }
            if (target) {
                matched[targetIndex] = true;
                if (!Node(c, cpath, scope, top, *target)) return false;
                continue;
            }
            // A child with a "base" includes that template; its own references stay inside its tree.
            NodeDesc child;
            if (!Node(c, cpath, scope, top, child)) return false;
            node.children.push_back(std::move(child));
        }
        return true;
    }

    AssetLibrary& library;
    SharedText file;
    TemplateData& data;
};

// Turns the description tree into flat nodes with decoded values and resolved paths.
class Compiler {
public:
    Compiler(AssetLibrary& lib, TemplateData& d) : library(lib), data(d) {}
    std::string error;

    bool Run() {
        scopeNode.assign(static_cast<size_t>(data.scopeCount), -1);
        const size_t count = Count(data.root);
        data.nodes.reserve(count);
        descs.reserve(count);
        Flatten(data.root, -1);
        for (size_t n = 0; n < data.nodes.size(); ++n)
            for (size_t c = 0; c < descs[n]->components.size(); ++c)
                if (!Component(*descs[n], descs[n]->components[c], data.nodes[n].components[c])) return false;
        return true;
    }

private:
    static size_t Count(const NodeDesc& d) {
        size_t n = 1;
        for (auto& c : d.children) n += Count(c);
        return n;
    }

    void Flatten(const NodeDesc& d, int parent) {
        const int index = static_cast<int>(data.nodes.size());
        data.nodes.emplace_back();
        descs.push_back(&d);
        CompiledNode& n = data.nodes.back();
        n.name = d.name;
        n.tag = d.tag;
        n.layer = d.layer;
        n.active = d.active;
        n.position = d.position;
        n.rotation = d.rotation;
        n.scale = d.scale;
        n.parent = parent;
        for (int s : d.scopes) scopeNode[static_cast<size_t>(s)] = index;
        n.components.resize(d.components.size());
        n.children.reserve(d.children.size());
        if (parent >= 0) data.nodes[static_cast<size_t>(parent)].children.push_back(index);
        for (auto& c : d.children) Flatten(c, index);
    }

    bool Fail(const FieldDesc& f, const std::string& what) {
        error = AssetError(*f.file, *f.path, what);
        return false;
    }
    // A field's value, or one element of a list field's value.
    struct At {
        const FieldDesc& field;
        long element;
    };
    bool Fail(const At& at, const std::string& what) {
        if (at.element < 0) return Fail(at.field, what);
        error = AssetError(*at.field.file, Pointer(*at.field.path, static_cast<size_t>(at.element)), what);
        return false;
    }

    bool Component(const NodeDesc&, const ComponentDesc& d, CompiledComponent& out) {
        out.type = d.type;
        out.fields.reserve(d.fields.size());
        for (const FieldDesc& f : d.fields) {
            const FieldInfo* info = d.type->FindField(f.name);
            CompiledField cf;
            cf.info = info;
            cf.file = f.file;
            cf.path = f.path;
            if (info->isVector && !f.value->is_array())
                return Fail(f, "expected an array, got " + Shown(*f.value));
            if (info->isVector && !info->resize)
                return Fail(f, "expected a field that templates can fill; this list cannot be resized");
            if (info->assignRef) {
                cf.isRef = true;
                if (info->isVector) {
                    for (size_t i = 0; i < f.value->size(); ++i) {
                        RefTarget t;
                        if (!Reference(*info, (*f.value)[i], f, static_cast<long>(i), t)) return false;
                        cf.targets.push_back(t);
                    }
                } else {
                    RefTarget t;
                    if (!Reference(*info, *f.value, f, -1, t)) return false;
                    cf.targets.push_back(t);
                }
            } else {
                if (!info->makeValue)
                    return Fail(f, "expected a field that templates can fill; this type cannot be copied");
                cf.value = info->makeValue();
                void* field = cf.value.get();
                if (info->isVector) {
                    info->resize(field, f.value->size());
                    for (size_t i = 0; i < f.value->size(); ++i)
                        if (!Slot(*info, info->element(field, i), (*f.value)[i], f, static_cast<long>(i)))
                            return false;
                } else if (!Slot(*info, field, *f.value, f, -1)) {
                    return false;
                }
            }
            out.fields.push_back(std::move(cf));
        }
        return Agrees(d, out);
    }

    // The component's own rules over its values, on a sample made from them: a file that names
    // what it does not hold fails here, not later in a running game.
    bool Agrees(const ComponentDesc& d, const CompiledComponent& c) {
        if (!d.type->check || !d.type->create) return true;
        std::unique_ptr<eng::Component> sample = d.type->create();
        for (const CompiledField& f : c.fields)
            if (!f.isRef && f.value && f.info->copyValue)
                f.info->copyValue(f.info->address(*sample), f.value.get());
        const std::string problem = d.type->check(*sample);
        if (problem.empty()) return true;
        error = AssetError(*d.file, *d.path, problem);
        return false;
    }

    // `element` is the place in a list field, or -1 for the field's own value; its path is
    // worked out only for a message.
    bool Slot(const FieldInfo& info, void* slot, const json& v, const FieldDesc& f, long element) {
        const At at{f, element};
        if (info.assignAsset) {
            if (v.is_null()) return true;
            if (!v.is_string() || v.get<std::string>().rfind("@", 0) != 0)
                return Fail(at, "expected an asset path \"@folder/name\" or null, got " + Shown(v));
            auto loaded = library.Load(v.get<std::string>());
            if (!loaded) {
                if (loaded.badReference) return Fail(at, "expected an existing asset: " + loaded.error);
                error = loaded.error;
                return false;
            }
            if (!info.assignAsset(slot, loaded.asset))
                return Fail(at, "expected an asset of the field's kind, " + Shown(v) + " is another kind");
            return true;
        }
        if (const EnumInfo* e = TypeRegistry::Get().FindEnum(info.valueType)) {
            std::string names;
            for (auto& [n, value] : e->values) {
                if (v.is_string() && v.get<std::string>() == n) {
                    e->assign(slot, value);
                    return true;
                }
                names += (names.empty() ? "" : ", ") + n;
            }
            return Fail(at, "expected one of " + names + ", got " + Shown(v));
        }
        const ValueReader* reader = FindValueReader(info.valueType);
        if (!reader) return Fail(at, "expected a field that templates can fill; its type has no reader");
        // Ranges first: a number too large for a float would otherwise be "not a number". Whole-number
        // fields (counts, layer masks) say their own range where they need one.
        const std::optional<Within> range = info.range ? info.range
                                            : info.valueType == typeid(int)
                                                ? std::nullopt
                                                : std::optional(FILE_NUMBER_RANGE);
        if (range)
            if (std::string problem = OutOfRange(v, *range); !problem.empty()) return Fail(at, problem);
        std::string expected;
        if (!(*reader)(slot, v, expected)) return Fail(at, "expected " + expected + ", got " + Shown(v));
        return true;
    }

    // "#Path/To/Node", "#/Top/Path", optionally ":n" for the n-th matching component; null is empty.
    bool Reference(const FieldInfo& info, const json& v, const FieldDesc& f, long element, RefTarget& out) {
        const At at{f, element};
        if (v.is_null()) return true;
        const std::string expected = "expected a path \"#Node/Child\" to an object of this tree, or null";
        if (!v.is_string() || v.get<std::string>().rfind("#", 0) != 0)
            return Fail(at, expected + ", got " + Shown(v));
        std::string_view text = v.get_ref<const std::string&>();
        text.remove_prefix(1);
        if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
            std::string_view num = text.substr(colon + 1);
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), out.index);
            if (ec != std::errc() || p != num.data() + num.size() || out.index < 0)
                return Fail(at, "expected a component number after ':', got " + Shown(v));
            text = text.substr(0, colon);
        }
        int node = scopeNode[static_cast<size_t>(f.scope)];
        if (!text.empty() && text.front() == '/') {
            node = scopeNode[static_cast<size_t>(f.top)];
            text.remove_prefix(1);
        }
        while (!text.empty()) {
            size_t slash = text.find('/');
            std::string_view name = text.substr(0, slash);
            int next = -1;
            for (int c : data.nodes[static_cast<size_t>(node)].children)
                if (data.nodes[static_cast<size_t>(c)].name == name) {
                    next = c;
                    break;
                }
            if (next < 0)
                return Fail(at, "expected a path to an object of this tree, " + Shown(v) + " names none");
            node = next;
            text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
        }
        if (data.scene && node == 0)
            return Fail(at, "expected a path to an object, " + Shown(v) + " names the scene");
        out.node = node;
        // Component references are checked now where the registry knows the type; the rest is
        // checked when the copy is built.
        if (info.refTarget == typeid(GameObject) || info.refTarget == typeid(Transform)) return true;
        const TypeInfo* want = TypeRegistry::Get().Find(info.refTarget);
        if (!want) return true;
        int fits = 0;
        for (const ComponentDesc& c : descs[static_cast<size_t>(node)]->components)
            if (Fits(*c.type, *want)) ++fits;
        if (fits <= out.index)
            return Fail(at, "expected an object with a " + want->name + " component, " + Shown(v) + " has " +
                                (fits ? "fewer" : "none"));
        return true;
    }

    AssetLibrary& library;
    TemplateData& data;
    std::vector<const NodeDesc*> descs;
    std::vector<int> scopeNode;
};

struct Built {
    std::vector<GameObject*> objects;
    std::vector<GameObject*> roots;
};

bool Bind(const CompiledField& f, void* slot, const RefTarget& t, const Built& built, std::string& error) {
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

GameObject* Build(Scene& scene, const Template& t, const Vec3* position, const Quat* rotation,
                  Transform* parent, std::string* errorOut) {
    const TemplateData& d = t.Data();
    Built built;
    built.objects.assign(d.nodes.size(), nullptr);
    std::vector<eng::Component*> comps;
    scene.BeginConstruction();
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const CompiledNode& n = d.nodes[i];
        if (d.scene && i == 0) continue;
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
        for (const CompiledComponent& c : n.components) comps.push_back(&o.AttachComponent(c.type->create()));
    }
    std::string error;
    size_t ci = 0;
    for (size_t i = 0; i < d.nodes.size() && error.empty(); ++i) {
        for (const CompiledComponent& c : d.nodes[i].components) {
            eng::Component& comp = *comps[ci++];
            for (const CompiledField& f : c.fields) {
                void* field = f.info->address(comp);
                if (!f.isRef) {
                    f.info->copyValue(field, f.value.get());
                    continue;
                }
                if (f.info->isVector) {
                    f.info->resize(field, f.targets.size());
                    for (size_t k = 0; k < f.targets.size() && error.empty(); ++k)
                        Bind(f, f.info->element(field, k), f.targets[k], built, error);
                } else {
                    Bind(f, field, f.targets[0], built, error);
                }
                if (!error.empty()) break;
            }
            if (!error.empty()) break;
        }
    }
    if (!error.empty()) {
        scene.DiscardConstruction(built.roots);
        Log::Engine("assets", error);
        if (errorOut) *errorOut = error;
        return nullptr;
    }
    if (!d.scene && position) {
        Transform& tr = built.roots[0]->GetTransform();
        tr.SetPosition(*position);
        tr.SetRotation(*rotation);
    }
    scene.EndConstruction(built.roots);
    return built.roots.empty() ? nullptr : built.roots[0];
}

std::shared_ptr<Asset> LoadTemplateAsset(const AssetSource& src, std::string& error, bool scene) {
    json doc;
    if (!ReadJsonFile(src, doc, error)) return nullptr;
    auto r = Template::Parse(std::move(doc), src.file, *src.library, scene);
    if (!r) error = r.error;
    return r.asset;
}

std::shared_ptr<Asset> LoadTemplateFile(const AssetSource& src, std::string& error) {
    return LoadTemplateAsset(src, error, false);
}
std::shared_ptr<Asset> LoadSceneFile(const AssetSource& src, std::string& error) {
    return LoadTemplateAsset(src, error, true);
}

Scene& SceneFor(Transform* parent) {
    return parent ? parent->Object().GetScene() : Engine::Current().GetScene();
}

}  // namespace

ENG_REGISTER_ASSET_KIND("templates", ".json", LoadTemplateFile);
ENG_REGISTER_ASSET_KIND("screens", ".json", LoadTemplateFile);
ENG_REGISTER_ASSET_KIND("scenes", ".json", LoadSceneFile);

Template::Template() : data(std::make_unique<TemplateData>()) {}
Template::~Template() = default;

bool Template::IsScene() const {
    return data->scene;
}
const std::string& Template::RootName() const {
    return data->nodes.front().name;
}
Vec3 Template::Position() const {
    return data->nodes.front().position;
}
Quat Template::Rotation() const {
    return data->nodes.front().rotation;
}
size_t Template::NodeCount() const {
    return data->nodes.size() - (data->scene ? 1 : 0);
}

LoadResult<Template> Template::Parse(json document, const std::string& file, AssetLibrary& library,
                                     bool scene) {
    LoadResult<Template> r;
    auto t = std::make_shared<Template>();
    TemplateData& d = *t->data;
    d.scene = scene;
    auto doc = std::make_shared<const json>(std::move(document));
    d.documents.push_back(doc);
    Parser parser(library, file, d);
    const int top = d.scopeCount++;
    d.root.scopes.push_back(top);
    if (scene) {
        d.root.name = "";
        d.root.file = std::make_shared<const std::string>(file);
        if (!doc->is_array()) {
            r.error = AssetError(file, "", "expected a scene: an array of trees, got " + Shown(*doc));
            return r;
        }
        for (size_t i = 0; i < doc->size(); ++i) {
            NodeDesc tree;
            const int scope = d.scopeCount++;
            if (!parser.Node((*doc)[i], Pointer("", i), scope, top, tree)) {
                r.error = parser.error;
                return r;
            }
            tree.scopes.push_back(scope);
            d.root.children.push_back(std::move(tree));
        }
    } else {
        if (!doc->is_object()) {
            r.error =
                AssetError(file, "", "expected a template: an object (the root node), got " + Shown(*doc));
            return r;
        }
        if (!parser.Node(*doc, "", top, top, d.root)) {
            r.error = parser.error;
            return r;
        }
        if (std::find(d.root.scopes.begin(), d.root.scopes.end(), top) == d.root.scopes.end())
            d.root.scopes.push_back(top);
    }
    Compiler compiler(library, d);
    if (!compiler.Run()) {
        r.error = compiler.error;
        return r;
    }
    r.asset = std::move(t);
    return r;
}

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent,
                        std::string* error) {
    return Build(SceneFor(parent), t, &position, &rotation, parent, error);
}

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

bool LoadSceneInto(Scene& scene, std::string_view name, AssetLibrary& library, std::string* error) {
    auto loaded = library.Load<Template>("scenes/" + std::string(name));
    std::string msg = loaded.error;
    if (loaded && !loaded.asset->IsScene()) msg = "\"scenes/" + std::string(name) + "\" is not a scene";
    if (!msg.empty()) {
        Log::Engine("assets", msg);
        if (error) *error = msg;
        return false;
    }
    if (loaded.asset->NodeCount() == 0) return true;
    return Build(scene, *loaded.asset, nullptr, nullptr, nullptr, error) != nullptr;
}

std::string PreloadScene(std::string_view name, AssetLibrary& library) {
    auto loaded = library.Load<Template>("scenes/" + std::string(name));
    if (loaded && !loaded.asset->IsScene()) return "\"scenes/" + std::string(name) + "\" is not a scene";
    return loaded.error;
}

void InstallSceneLoader(Engine& engine) {
    engine.sceneLoader = [](Engine& e, const std::string& name) {
        std::string error;
        if (LoadSceneInto(e.GetScene(), name, AssetLibrary::Current(), &error)) return true;
        e.Fail(error);
        return false;
    };
}

}  // namespace eng
