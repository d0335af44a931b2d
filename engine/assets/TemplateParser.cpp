// The first step of reading a template: the description tree of its file, following "base" into
// other templates, every key and value checked where the file gives it.
#include <algorithm>
#include <charconv>

#include "engine/assets/Template.h"
#include "engine/assets/TemplateData.h"
#include "engine/assets/ValueReaders.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

namespace eng {

using nlohmann::json;

// Escapes as JSON pointers require: key "a/b~c" below "/x" gives "/x/a~1b~0c". A long key is cut
// before escaping, so the cut cannot split an escape.
std::string Pointer(const std::string& path, std::string_view key) {
    // `key` may become a view of this string, so it has to live until the loop below is done.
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
    // Enough for a 64-bit index, which has at most 20 digits, so the conversion cannot run out of
    // room and its error code is dropped.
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

namespace {

// Shipped objects are scaled from 0.6 to 1.2; a thousand times larger is no longer a game object.
constexpr Within NODE_SCALE_RANGE{-1e3, 1e3};

// "remove" is acted on in Children(), before Node() sees the child; it is listed so that a child
// with "remove": false passes the key check.
constexpr std::string_view NODE_KEYS[] = {"base",     "name",  "tag",        "layer",    "active", "position",
                                          "rotation", "scale", "components", "children", "remove"};

// Builds the description tree of one file, following "base" into other templates.
class Parser {
public:
    // The file name is stored once and shared by the records made from this file.
    Parser(AssetLibrary& lib, const std::string& f, TemplateData& d)
        : library(lib), file(std::make_shared<const std::string>(f)), data(d) {}

    // Worded by Fail(), or taken over unchanged from a base that failed to load.
    std::string error;

    bool Fail(const std::string& path, const std::string& what) {
        error = AssetError(*file, path, what);
        return false;
    }

    // Fills `node` from `j`. `scope` is the root of the tree the values are written in, `top` the
    // top of the file ("#/..." paths).
    bool Node(const json& j, const std::string& path, int scope, int top, NodeDesc& node) {
        if (!j.is_object()) return Fail(path, "expected an object (a node), got " + Shown(j));
        // Unknown keys are refused before anything is read, so a misspelt key fails instead of
        // being silently ignored.
        for (auto& [key, value] : j.items()) {
            if (std::find(std::begin(NODE_KEYS), std::end(NODE_KEYS), key) == std::end(NODE_KEYS)) {
                std::string known;
                for (std::string_view k : NODE_KEYS) known += (known.empty() ? "" : ", ") + std::string(k);
                return Fail(Pointer(path, key), "expected a node key (" + known + ")");
            }
        }
        // Has to come before the other keys: Base() replaces the whole node, and what this file
        // says is then laid over it. A key left out keeps the base's value, or the default of
        // NodeDesc when there is no base.
        if (auto it = j.find("base"); it != j.end())
            if (!Base(*it, Pointer(path, "base"), node)) return false;
        // A node that came from a base already has a file and keeps it.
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
        // The range is tested as long long, so a large number is refused before it could be
        // narrowed to int. A number written as 5.0 is not an integer here and fails.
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
    // A missing key leaves `out` alone, which is how an inherited position, rotation or scale
    // survives. The range is tested before the reader runs, so a number that is too large gets the
    // message about its range.
    template <class T>
    bool Value(const json& j, const char* key, const std::string& path, T& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        const Within range = std::string_view(key) == "scale" ? NODE_SCALE_RANGE : FILE_NUMBER_RANGE;
        if (std::string problem = OutOfRange(*it, range); !problem.empty())
            return Fail(Pointer(path, key), problem);
        std::string expected;
        // Relies on a reader being there for T, which here is Vec3 or Quat.
        if (!(*FindValueReader(typeid(T)))(&out, *it, expected))
            return Fail(Pointer(path, key), "expected " + expected + ", got " + Shown(*it));
        return true;
    }

    // Replaces `node` with a copy of the base's whole tree, whose own bases were merged when it
    // was loaded. The loaded template itself is not changed.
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
        // With scopeCount at 1 here and two scopes in the base, the base's 0 and 1 become 1 and 2,
        // and the count ends at 3. References written in the base thus keep resolving inside its
        // own part of the tree.
        std::vector<int> renumber(static_cast<size_t>(base.scopeCount), -1);
        for (int& r : renumber) r = data.scopeCount++;
        node = base.root;
        Renumber(node, renumber);
        return true;
    }

    // Must run once per copy and before this file's own fields are added, since their scopes are
    // numbered for this tree already and would be mapped a second time.
    static void Renumber(NodeDesc& n, const std::vector<int>& map) {
        for (int& s : n.scopes) s = map[static_cast<size_t>(s)];
        for (auto& c : n.components)
            for (auto& f : c.fields) {
                f.scope = map[static_cast<size_t>(f.scope)];
                f.top = map[static_cast<size_t>(f.top)];
            }
        for (auto& c : n.children) Renumber(c, map);
    }

    // Lays the list over the components the node already has. Types are matched by their order of
    // appearance, not by place in the list, so an entry need not stand where the base has it.
    bool Components(const json& list, const std::string& path, int scope, int top, NodeDesc& node) {
        if (!list.is_array()) return Fail(path, "expected an array of components, got " + Shown(list));
        std::vector<std::pair<const TypeInfo*, int>> seen;  // occurrences of each type in this list
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            const std::string cpath = Pointer(path, i);
            if (!c.is_object()) return Fail(cpath, "expected an object (a component), got " + Shown(c));
            const TypeInfo* info = ComponentType(c, cpath);
            if (!info) return false;
            // The first entry of a type gets 0, the second 1, the third 2: the stored number is
            // raised before it is read.
            int occurrence = 0;
            for (auto& [t, n] : seen)
                if (t == info) occurrence = ++n;
            if (occurrence == 0) seen.emplace_back(info, 0);
            // The n-th component of a type overrides the n-th one the base gave this node.
            ComponentDesc* target = nullptr;
            // Counts places in the node's list, while `k` counts just those of the wanted type.
            // With types A, B, A and occurrence 1, the search stops at place 2.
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
            // Removal needs something to remove, so a type the base did not give is an error. The
            // entry's other keys are not looked at.
            if (remove) {
                if (!target)
                    return Fail(cpath,
                                "expected a component of the base to remove, there is no such " + info->name);
                node.components.erase(node.components.begin() + static_cast<long>(targetIndex));
                continue;
            }
            if (!target) {
                // With no component to override, the entry becomes a new one, and this file and
                // path are what later messages about its own rules name.
                node.components.push_back({info, {}, file, std::make_shared<const std::string>(cpath)});
                target = &node.components.back();
            }
            if (!Fields(c, cpath, scope, top, *target)) return false;
        }
        return true;
    }

    // The registered type a component names; nullptr when there is none that can be created.
    const TypeInfo* ComponentType(const json& c, const std::string& cpath) {
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) {
            Fail(Pointer(cpath, "type"), "expected the component's type name");
            return nullptr;
        }
        const TypeInfo* info = TypeRegistry::Get().Find(type->get<std::string>());
        if (!info) {
            Fail(Pointer(cpath, "type"), "expected a registered component type, got " + Shown(*type));
            return nullptr;
        }
        // Refused here because Fits() and MakeObjects() call create() without testing it.
        if (!info->create) {
            Fail(Pointer(cpath, "type"),
                 "expected a component type that can be created, " + info->name + " cannot");
            return nullptr;
        }
        return info;
    }

    // The component's fields over those its base gave it.
    bool Fields(const json& c, const std::string& cpath, int scope, int top, ComponentDesc& target) {
        const TypeInfo* info = target.type;
        for (auto& [key, value] : c.items()) {
            // These two were handled in Components() and are not fields.
            if (key == "type" || key == "remove") continue;
            if (!info->FindField(key)) {
                std::string known;
                // Walks up through the registered base types, so the message also lists inherited
                // fields.
                for (const TypeInfo* t = info; t;
                     t = t->baseName.empty() ? nullptr : TypeRegistry::Get().Find(t->baseName))
                    for (auto& f : t->fields) known += (known.empty() ? "" : ", ") + f.name;
                return Fail(Pointer(cpath, key), "expected a field of " + info->name +
                                                     (known.empty() ? " (it has none)" : " (" + known + ")"));
            }
            // Holds the address of the value inside the document, not a copy.
            FieldDesc fd{key,   &value, file, std::make_shared<const std::string>(Pointer(cpath, key)),
                         scope, top};
            auto same = std::find_if(target.fields.begin(), target.fields.end(),
                                     [&name = key](const FieldDesc& f) { return f.name == name; });
            if (same != target.fields.end())
                *same = std::move(fd);
            else
                target.fields.push_back(std::move(fd));
        }
        return true;
    }

    bool Children(const json& list, const std::string& path, int scope, int top, NodeDesc& node) {
        if (!list.is_array()) return Fail(path, "expected an array of nodes, got " + Shown(list));
        const size_t inherited = node.children.size();
        // Keeps two entries from overriding the same child. With base children Wheel, Wheel and
        // three entries named Wheel, the first takes child 0, the second child 1, and the third is
        // added as new.
        std::vector<bool> matched(inherited, false);
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            const std::string cpath = Pointer(path, i);
            if (!c.is_object()) return Fail(cpath, "expected an object (a node), got " + Shown(c));
            // A child named like one the base gave overrides it; any other child is added.
            NodeDesc* target = nullptr;
            size_t targetIndex = 0;
            // A child without a name matches nothing and is added. A name that is not a text does
            // not match either, and Node() then reports it.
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
                    // The flag goes with its child, so the children after it keep their own flags.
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
            // The scope of this file is passed on even when the child has a "base": fields written
            // here resolve from this tree, those from the included template from its own root.
            if (!Node(c, cpath, scope, top, child)) return false;
            node.children.push_back(std::move(child));
        }
        return true;
    }

    AssetLibrary& library;
    SharedText file;
    TemplateData& data;
};

}  // namespace

// Fills d.root and advances d.scopeCount. Field records point into `doc`, so it has to live as
// long as `d` is used.
std::string ParseDescription(const json& doc, const std::string& file, AssetLibrary& library,
                             TemplateData& d) {
    Parser parser(library, file, d);
    // The number is taken before anything is parsed, so scopes brought in by bases get later ones.
    const int top = d.scopeCount++;
    d.root.scopes.push_back(top);
    if (d.scene) {
        d.root.name = "";
        d.root.file = std::make_shared<const std::string>(file);
        if (!doc.is_array())
            return AssetError(file, "", "expected a scene: an array of trees, got " + Shown(doc));
        for (size_t i = 0; i < doc.size(); ++i) {
            NodeDesc tree;
            // A scene of two trees, the first using a base with one scope, numbers the scene 0,
            // the first tree 1, the base's scope 2 and the second tree 3.
            const int scope = d.scopeCount++;
            if (!parser.Node(doc[i], Pointer("", i), scope, top, tree)) return parser.error;
            // Added after Node(), because a "base" on the tree's root replaces the node along with
            // its scopes.
            tree.scopes.push_back(scope);
            d.root.children.push_back(std::move(tree));
        }
        return {};
    }
    if (!doc.is_object())
        return AssetError(file, "", "expected a template: an object (the root node), got " + Shown(doc));
    // A template has a single tree, so its scope and its top are the same, and "#A" and "#/A"
    // written in its root file mean the same node.
    if (!parser.Node(doc, "", top, top, d.root)) return parser.error;
    // A base has overwritten the scopes, including the number added above; without putting it
    // back, references written in this file would have no node to start from. Without a base the
    // number is still there and is not added twice.
    if (std::find(d.root.scopes.begin(), d.root.scopes.end(), top) == d.root.scopes.end())
        d.root.scopes.push_back(top);
    return {};
}

}  // namespace eng
