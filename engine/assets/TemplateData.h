// Inside a loaded template: the description tree as the files give it (kept so that other
// templates can derive from it) and the flat, checked form that instantiation walks.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace eng {

// A file name or JSON path for error messages, shared by every copy of a record: a template that
// derives from another copies the other's whole tree.
using SharedText = std::shared_ptr<const std::string>;

struct FieldDesc {
    std::string name;
    const nlohmann::json* value = nullptr;  // inside one of TemplateData::documents
    SharedText file;
    SharedText path;
    int scope = 0;  // root of the tree the value was written in ("#a/b")
    int top = 0;    // top of that file ("#/a/b")
};

struct ComponentDesc {
    const TypeInfo* type = nullptr;
    std::vector<FieldDesc> fields;
    SharedText file;
    SharedText path;
};

struct NodeDesc {
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    std::vector<ComponentDesc> components;
    std::vector<NodeDesc> children;
    std::vector<int> scopes;  // the scopes whose root this node is
    SharedText file;
    SharedText path;
};

struct RefTarget {
    int node = -1;  // -1: empty reference
    int index = 0;  // the n-th component that fits the field
};

struct CompiledField {
    const FieldInfo* info = nullptr;
    std::shared_ptr<void> value;  // decoded value (not for references)
    std::vector<RefTarget> targets;
    bool isRef = false;
    SharedText file;
    SharedText path;
};

struct CompiledComponent {
    const TypeInfo* type = nullptr;
    std::vector<CompiledField> fields;
};

struct CompiledNode {
    std::string name;
    std::string tag;
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    int parent = -1;
    std::vector<int> children;
    std::vector<CompiledComponent> components;
};

struct TemplateData {
    bool scene = false;  // node 0 is then the list of trees, not an object
    NodeDesc root;
    std::vector<std::shared_ptr<const nlohmann::json>> documents;
    int scopeCount = 0;
    std::vector<CompiledNode> nodes;  // depth first, parents before children
};

// A JSON pointer one key or index below `path`, as error messages name the place. Only a key the
// file made up can be long, and only a message shows it: it is cut there.
std::string Pointer(const std::string& path, std::string_view key);
std::string Pointer(const std::string& path, size_t index);

class AssetLibrary;

// The two steps of Template::Parse, each returning the error (empty when the file passes).
// Fills data.root (a scene's trees are its children) from the document.
std::string ParseDescription(const nlohmann::json& document, const std::string& file, AssetLibrary& library,
                             TemplateData& data);
// Fills data.nodes from data.root: values decoded, references resolved to nodes.
std::string CompileNodes(AssetLibrary& library, TemplateData& data);

}  // namespace eng
