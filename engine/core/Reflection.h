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
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace eng {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

// The numbers a field may take from a file, both ends included: every number of its value (each
// element of a list, each component of a vector or colour) must lie within.
struct Within {
    double low;
    double high;
};

struct FieldInfo {
    std::string name;
    // Without one, a file's numbers are held to FILE_NUMBER_LIMIT (engine/assets/ValueReaders.h).
    std::optional<Within> range;
    std::type_index type = typeid(void);
    // For Ref<T> and std::vector<Ref<T>> fields: typeid(T); otherwise typeid(void).
    std::type_index refTarget = typeid(void);
    bool isVector = false;
    std::type_index elementType = typeid(void);  // element type for std::vector fields
    std::function<void*(Component&)> address;

    // Type-erased access for loaders. A slot is the field itself or, for a vector, one of its
    // elements; valueType is the type of a slot.
    std::type_index valueType = typeid(void);
    std::function<void(void* field, size_t n)> resize;    // vectors only
    std::function<void*(void* field, size_t i)> element;  // vectors only
    // Ref<T> slots: stores a handle to the target when it is a T, else returns false.
    std::function<bool(void* slot, Handled& target)> assignRef;
    // std::shared_ptr<A> slots, A an Asset: stores the asset when it is an A, else returns false.
    std::function<bool(void* slot, const std::shared_ptr<Asset>& asset)> assignAsset;
    // A default-constructed value of the field's type, and copying such a value into a field;
    // empty for types that cannot be copied.
    std::function<std::shared_ptr<void>()> makeValue;
    std::function<void(void* field, const void* value)> copyValue;
};

// Names of an enum's values, so that files can spell them as text.
struct EnumInfo {
    std::type_index type = typeid(void);
    std::vector<std::pair<std::string, long long>> values;
    std::function<void(void* slot, long long value)> assign;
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
    // What the fields of one component must agree on (a name that must be among a list), asked
    // when a template is loaded: a problem in one line, or empty.
    std::function<std::string(const Component&)> check;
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

    template <class E>
    void AddEnum(std::vector<std::pair<std::string, E>> values) {
        EnumInfo e;
        e.type = typeid(E);
        for (auto& [n, v] : values) e.values.emplace_back(n, static_cast<long long>(v));
        e.assign = [](void* slot, long long v) { *static_cast<E*>(slot) = static_cast<E>(v); };
        enums.push_back(std::move(e));
    }
    const EnumInfo* FindEnum(std::type_index type) const;

private:
    std::vector<EnumInfo> enums;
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
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};

// Fills the loader access of one slot type S (a field, or a vector's element).
template <class S>
void DescribeSlot(FieldInfo& f) {
    f.valueType = typeid(S);
    if constexpr (IsRef<S>::value) {
        using R = typename IsRef<S>::Target;
        f.assignRef = [](void* slot, Handled& target) {
            R* t = dynamic_cast<R*>(&target);
            if (!t) return false;
            *static_cast<S*>(slot) = S(t);
            return true;
        };
    } else if constexpr (IsSharedPtr<S>::value) {
        using A = typename IsSharedPtr<S>::Target;
        if constexpr (std::is_base_of_v<Asset, A>)
            f.assignAsset = [](void* slot, const std::shared_ptr<Asset>& asset) {
                auto typed = std::dynamic_pointer_cast<A>(asset);
                if (asset && !typed) return false;
                *static_cast<S*>(slot) = std::move(typed);
                return true;
            };
    }
}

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
            DescribeSlot<E>(f);
            if constexpr (std::is_default_constructible_v<E>)
                f.resize = [](void* field, size_t n) { static_cast<M*>(field)->resize(n); };
            f.element = [](void* field, size_t i) -> void* { return &(*static_cast<M*>(field))[i]; };
        } else {
            DescribeSlot<M>(f);
        }
        if constexpr (std::is_default_constructible_v<M> && std::is_copy_assignable_v<M>) {
            f.makeValue = [] { return std::shared_ptr<void>(std::make_shared<M>()); };
            f.copyValue = [](void* field, const void* value) {
                *static_cast<M*>(field) = *static_cast<const M*>(value);
            };
        }
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        info.fields.push_back(std::move(f));
        return *this;
    }
    // A field whose numbers must lie within `range`, checked when a template is loaded.
    template <class M>
    TypeBuilder& Field(std::string name, M T::*member, Within range) {
        Field(std::move(name), member);
        info.fields.back().range = range;
        return *this;
    }
    TypeBuilder& Op(std::string name, void (T::*method)()) {
        info.ops.push_back({std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    // `problem` returns what is wrong with a component's field values, or an empty text.
    TypeBuilder& Check(std::string (*problem)(const T&)) {
        info.check = [problem](const Component& c) { return problem(static_cast<const T&>(c)); };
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
    explicit ComponentRegistration(const F& describe) {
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

template <class E>
struct EnumRegistration {
    explicit EnumRegistration(std::vector<std::pair<std::string, E>> values) {
        TypeRegistry::Get().AddEnum<E>(std::move(values));
    }
};

#define ENG_REG_CONCAT2(a, b) a##b
#define ENG_REG_CONCAT(a, b) ENG_REG_CONCAT2(a, b)
#define ENG_REGISTER_COMPONENT(Type, ...)                                                  \
    static ::eng::ComponentRegistration<Type> ENG_REG_CONCAT(engRegistration_, __LINE__) { \
        __VA_ARGS__                                                                        \
    }

// Names an enum's values for files: ENG_REGISTER_ENUM(ForceMode, {{"Force", ForceMode::Force}, ...});
#define ENG_REGISTER_ENUM(Type, ...)                                                      \
    static ::eng::EnumRegistration<Type> ENG_REG_CONCAT(engEnumRegistration_, __LINE__) { \
        __VA_ARGS__                                                                       \
    }

}  // namespace eng
