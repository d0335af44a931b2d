/*
 * Runs an operation that a widget names as text, looking up object, component type and operation
 * afresh on each call. An empty name returns false silently; the other failures are logged with
 * the widget's path.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/ui/WidgetPath.h"

namespace eng::ui {

bool CallBoundOp(const Component& widget, const Ref<GameObject>& target, std::string_view op) {
    if (op.empty()) return false;
    GameObject* object = target.Get();
    // A non-zero index with no object means a target was set but no longer resolves. Falling back
    // to the widget's own object here could run the operation on the wrong one.
    if (!object && target.RawId().index != 0) {
        Log::Engine("ui", ObjectPath(widget.Object()) + ": the target of '" + std::string(op) + "' is gone");
        return false;
    }
    if (!object) object = &widget.Object();
    std::string_view typeName;
    std::string_view opName = op;
    // "Door.Open" splits into type "Door" and operation "Open"; without a dot, components of every
    // type are considered.
    if (size_t dot = op.find('.'); dot != std::string_view::npos) {
        typeName = op.substr(0, dot);
        opName = op.substr(dot + 1);
    }
    const TypeRegistry& registry = TypeRegistry::Get();
    const TypeInfo* wanted = typeName.empty() ? nullptr : registry.Find(typeName);
    if (!typeName.empty() && !wanted) {
        Log::Engine("ui",
                    ObjectPath(widget.Object()) + ": unknown component type in '" + std::string(op) + "'");
        return false;
    }
    const OpInfo* info = nullptr;
    // The predicate also fills info, which must belong to the component returned, so the search
    // has to end at the first match.
    Component* bound = object->FindComponent<Component>([&](const Component& c) {
        if (wanted && !wanted->isInstance(c)) return false;
        info = registry.FindOp(c, opName);
        return info != nullptr;
    });
    if (bound) {
        info->call(*bound);
        return true;
    }
    Log::Engine("ui", ObjectPath(widget.Object()) + ": no operation '" + std::string(op) + "' on " +
                          ObjectPath(*object));
    return false;
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::Selectable, [](eng::TypeBuilder<eng::ui::Selectable>& t) {
    t.Field("interactable", &eng::ui::Selectable::interactable);
});
