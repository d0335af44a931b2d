// One registration per component type names its fields (for template loading) and its
// callable operations (delayed calls, button bindings, animation events) and sets its
// execution order. Register in the type's .cpp file:
//
//   ENG_REGISTER_COMPONENT(Spinner, [](eng::TypeBuilder<Spinner>& t) {
//       t.Field("speed", &Spinner::speed).Op("Flip", &Spinner::Flip);
//   });
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"

namespace eng {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    // For Ref<T> and std::vector<Ref<T>> fields: typeid(T); otherwise typeid(void).
    std::type_index refTarget = typeid(void);
    bool isVector = false;
    std::type_index elementType = typeid(void);  // element type for std::vector fields
    std::function<void*(Component&)> address;
};

struct OpInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    std::string baseName;  // fields and operations are inherited from this type
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // Checks that a component is of this type (or derived), for typed references.
    std::function<bool(const Component&)> isInstance;
    std::type_index type = typeid(void);

    const FieldInfo* FindField(std::string_view field) const;
    const OpInfo* FindOp(std::string_view op) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    TypeInfo& Add(TypeInfo info);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    std::unique_ptr<Component> Create(std::string_view name) const;
    // Looks an operation up on the component's type and its bases.
    const OpInfo* FindOp(const Component& c, std::string_view op) const;
    bool Call(Component& c, std::string_view op) const;
    const std::vector<std::unique_ptr<TypeInfo>>& All() const { return types; }

    // Execution order values by type name; the game sets them in one table.
    void SetOrder(std::string_view typeName, int order);
    int OrderOf(std::string_view typeName) const;

private:
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::vector<std::pair<std::string, int>> orders;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& i) : info(i) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = typeid(M);
        if constexpr (IsRef<M>::value) f.refTarget = typeid(typename IsRef<M>::Target);
        if constexpr (IsVector<M>::value) {
            using E = typename IsVector<M>::Element;
            f.isVector = true;
            f.elementType = typeid(E);
            if constexpr (IsRef<E>::value) f.refTarget = typeid(typename IsRef<E>::Target);
        }
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        info.fields.push_back(std::move(f));
        return *this;
    }
    TypeBuilder& Op(std::string name, void (T::*method)()) {
        info.ops.push_back({std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    TypeBuilder& Base(std::string baseName) {
        info.baseName = std::move(baseName);
        return *this;
    }

private:
    TypeInfo& info;
};

template <class T>
struct ComponentRegistration {
    template <class F>
    explicit ComponentRegistration(F&& describe) {
        TypeInfo info;
        info.name = T::TYPE_NAME;
        info.type = typeid(T);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        TypeInfo& stored = TypeRegistry::Get().Add(std::move(info));
        TypeBuilder<T> b(stored);
        describe(b);
    }
};

#define ENG_REG_CONCAT2(a, b) a##b
#define ENG_REG_CONCAT(a, b) ENG_REG_CONCAT2(a, b)
#define ENG_REGISTER_COMPONENT(Type, ...) \
    static ::eng::ComponentRegistration<Type> ENG_REG_CONCAT(engRegistration_, __LINE__){__VA_ARGS__}

}  // namespace eng
