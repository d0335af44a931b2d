/*
 * Stores what each component type registers and answers lookups by name or by C++ type.
 * Registration adds a TypeInfo, and its fields and operations are then filled in through the
 * returned reference. Calling an operation goes from the component's type name to its TypeInfo,
 * then up the chain of bases until the name matches. Lookups are linear scans.
 */
#include "engine/core/Reflection.h"

#include "engine/core/Log.h"

namespace eng {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    // A type's own fields come first, so they hide base fields of the same name. The base is
    // looked up by name on each search, so it may be registered after the derived type.
    for (auto& f : fields)
        if (f.name == field) return &f;
    if (!baseName.empty())
        if (const TypeInfo* b = TypeRegistry::Get().Find(baseName)) return b->FindField(field);
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view op) const {
    for (auto& o : ops)
        if (o.name == op) return &o;
    if (!baseName.empty())
        if (const TypeInfo* b = TypeRegistry::Get().Find(baseName)) return b->FindOp(op);
    return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
    // Built on first use, so registrations running during static initialization find it ready
    // whatever their order.
    static TypeRegistry r;
    return r;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
    for (auto& t : types)
        if (t->name == info.name) {
            *t = std::move(info);
            return *t;
        }
    types.push_back(std::make_unique<TypeInfo>(std::move(info)));
    return *types.back();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (auto& t : types)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    for (auto& t : types)
        if (t->type == type) return t.get();
    return nullptr;
}

std::unique_ptr<Component> TypeRegistry::Create(std::string_view name) const {
    const TypeInfo* t = Find(name);
    // The factory is empty for abstract types and those without a default constructor, so they
    // yield null just as unknown names do.
    if (!t || !t->create) return nullptr;
    return t->create();
}

const OpInfo* TypeRegistry::FindOp(const Component& c, std::string_view op) const {
    const TypeInfo* t = Find(c.TypeName());
    return t ? t->FindOp(op) : nullptr;
}

bool TypeRegistry::Call(Component& c, std::string_view op) const {
    const OpInfo* o = FindOp(c, op);
    if (!o) {
        Log::Engine("core", std::string("no operation '") + std::string(op) + "' on " + c.TypeName());
        return false;
    }
    o->call(c);
    return true;
}

void TypeRegistry::SetOrder(std::string_view typeName, int order) {
    for (auto& [n, o] : orders)
        if (n == typeName) {
            o = order;
            return;
        }
    orders.emplace_back(std::string(typeName), order);
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
    for (auto& e : enums)
        if (e.type == type) return &e;
    return nullptr;
}

int TypeRegistry::OrderOf(std::string_view typeName) const {
    for (auto& [n, o] : orders)
        if (n == typeName) return o;
    // Types with no order set count as 0.
    return 0;
}

}  // namespace eng
