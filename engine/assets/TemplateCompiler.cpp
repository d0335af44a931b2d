// The second step of reading a template: the description tree turned into flat nodes with
// decoded values and resolved references, which instantiation walks.
#include <algorithm>
#include <charconv>
#include <map>

#include "engine/assets/Template.h"
#include "engine/assets/TemplateData.h"
#include "engine/assets/ValueReaders.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

namespace eng {

using nlohmann::json;

namespace {

// Whether a component of type `have` can sit in a reference to `want`, by the C++ types (a
// registration may not name its base). Asked of a sample component once per pair.
bool Fits(const TypeInfo& have, const TypeInfo& want) {
    // Answers stay for the life of the program, keyed by the addresses of both records in the
    // order have, want, so the reverse question is a separate entry. A type whose create() returns
    // nothing counts as not fitting. create() is called without a test because the parser turns
    // down component types that lack it.
    static std::map<std::pair<const TypeInfo*, const TypeInfo*>, bool> known;
    auto key = std::make_pair(&have, &want);
    if (auto it = known.find(key); it != known.end()) return it->second;
    std::unique_ptr<eng::Component> sample = have.create();
    const bool fits = sample && want.isInstance(*sample);
    known.emplace(key, fits);
    return fits;
}

// Turns the description tree into flat nodes with decoded values and resolved paths.
class Compiler {
public:
    Compiler(AssetLibrary& lib, TemplateData& d) : library(lib), data(d) {}
    // Set when Run() returns false, already worded with its file and path.
    std::string error;

    // The whole tree is flattened before the first component is compiled: a reference may name a
    // node that comes later in the file, and Reference() needs finished nodes, descs and
    // scopeNode. The first failure ends the run and leaves data.nodes partly filled.
    bool Run() {
        // -1 stands until Flatten() meets the node that carries the scope.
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

    // Numbers the nodes depth first: a root with children A and C, where A holds B, becomes root
    // 0, A 1, B 2, C 3, and the root's children are {1, 3}. descs grows in step, so descs[i] is
    // the description nodes[i] came from.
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
        // One node can be the root of several scopes: the root of a template with a base carries
        // the base's renumbered scope and its own, and both then lead to this index.
        for (int s : d.scopes) scopeNode[static_cast<size_t>(s)] = index;
        // Sized here, filled later by Component(), which gets the description and the slot with
        // the same number.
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
    // Element 2 of a field at "/components/0/items" is reported at "/components/0/items/2"; a
    // negative element reports the field itself.
    bool Fail(const At& at, const std::string& what) {
        if (at.element < 0) return Fail(at.field, what);
        error = AssetError(*at.field.file, Pointer(*at.field.path, static_cast<size_t>(at.element)), what);
        return false;
    }

    // Takes the fields in the order of the description. A reference becomes node numbers in
    // `targets`; another value is decoded once into memory that SetFields() later copies from, so
    // instantiation reads no JSON. Agrees() comes last because it needs the complete set.
    bool Component(const NodeDesc&, const ComponentDesc& d, CompiledComponent& out) {
        out.type = d.type;
        out.fields.reserve(d.fields.size());
        for (const FieldDesc& f : d.fields) {
            // Not null: the parser has already refused keys that FindField() does not know for
            // this type.
            const FieldInfo* info = d.type->FindField(f.name);
            CompiledField cf;
            cf.info = info;
            cf.file = f.file;
            cf.path = f.path;
            // Has to come before the size and index calls below, which count on an array. Null
            // does not stand for an empty list.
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
                    // A null reference still adds a target, with node -1, so that targets[0]
                    // exists when the field is bound.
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
                    // The list gets its full length first, so that element(field, i) has a place
                    // to give for each i.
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
        // References are left out because their objects do not exist yet, so check() sees those
        // fields as create() left them.
        for (const CompiledField& f : c.fields)
            if (!f.isRef && f.value && f.info->copyValue)
                f.info->copyValue(f.info->address(*sample), f.value.get());
        const std::string problem = d.type->check(*sample);
        if (problem.empty()) return true;
        // The place where the component was first described: for an inherited one that is the
        // base's file, even when the deriving file changed the field.
        error = AssetError(*d.file, *d.path, problem);
        return false;
    }

    // `element` is the place in a list field, or -1 for the field's own value; its path is
    // worked out only for a message.
    bool Slot(const FieldInfo& info, void* slot, const json& v, const FieldDesc& f, long element) {
        const At at{f, element};
        // The kinds are tried in a fixed order: asset, enum, then a reader chosen by type. A null
        // asset leaves the slot as makeValue() or resize() made it.
        if (info.assignAsset) {
            if (v.is_null()) return true;
            if (!v.is_string() || v.get<std::string>().rfind("@", 0) != 0)
                return Fail(at, "expected an asset path \"@folder/name\" or null, got " + Shown(v));
            auto loaded = library.Load(v.get<std::string>());
            if (!loaded) {
                // A bad reference is reported at this field, while an error from inside the asset
                // goes up as it is, without this field's path.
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
            // Names have to match exactly, case included. The list for the message grows along the
            // way and is complete once no name has matched.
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
        // `out` keeps its node of -1, which Bind() takes as nothing to set.
        if (v.is_null()) return true;
        const std::string expected = "expected a path \"#Node/Child\" to an object of this tree, or null";
        if (!v.is_string() || v.get<std::string>().rfind("#", 0) != 0)
            return Fail(at, expected + ", got " + Shown(v));
        // A view into the document's own string, narrowed from both ends below without copying it.
        std::string_view text = v.get_ref<const std::string&>();
        text.remove_prefix(1);
        // The last colon counts, so a node named "a:b" is written "#a:b:0". A missing number,
        // trailing characters as in ":1x", a number too large for int and a negative one all fail
        // here.
        if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
            std::string_view num = text.substr(colon + 1);
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), out.index);
            if (ec != std::errc() || p != num.data() + num.size() || out.index < 0)
                return Fail(at, "expected a component number after ':', got " + Shown(v));
            text = text.substr(0, colon);
        }
        // In a scene, "#Gun" written inside the tree Tank means Tank's own child, while
        // "#/Tank/Gun" starts from the list of trees. A bare "#" stays at the starting node.
        int node = scopeNode[static_cast<size_t>(f.scope)];
        if (!text.empty() && text.front() == '/') {
            node = scopeNode[static_cast<size_t>(f.top)];
            text.remove_prefix(1);
        }
        // Goes down one name per round: "A/B" looks for A among the children of the start, then
        // for B among A's. Of siblings with the same name the first is taken. A trailing slash
        // changes nothing, as the rest is then empty.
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
        // MakeObjects() makes no object for a scene's node 0, so "#/" would have nothing to bind
        // to.
        if (data.scene && node == 0)
            return Fail(at, "expected a path to an object, " + Shown(v) + " names the scene");
        out.node = node;
        // Component references are checked now where the registry knows the type; the rest is
        // checked when the copy is built.
        if (info.refTarget == typeid(GameObject) || info.refTarget == typeid(Transform)) return true;
        const TypeInfo* want = TypeRegistry::Get().Find(info.refTarget);
        if (!want) return true;
        // The index counts from 0 among the fitting components, so it has to be below their
        // number: with one fit, ":0" passes and ":1" fails as "fewer".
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
    // Parallel to data.nodes. The pointers lead into data.root, which must not change while the
    // compiler runs.
    std::vector<const NodeDesc*> descs;
    // Node number for each scope number.
    std::vector<int> scopeNode;
};

}  // namespace

// Expects data.root and data.scopeCount as ParseDescription() leaves them, and an empty
// data.nodes, since node numbers double as positions in descs.
std::string CompileNodes(AssetLibrary& library, TemplateData& data) {
    Compiler compiler(library, data);
    return compiler.Run() ? std::string() : compiler.error;
}

}  // namespace eng
