/*
 * Climbs to the root by recursion and adds each name on the way back, parents first.
 */
#include "engine/ui/WidgetPath.h"

#include "engine/core/GameObject.h"

namespace eng::ui {

std::string ObjectPath(const GameObject& object) {
    const Transform* parent = object.GetTransform().parent();
    if (!parent) return object.Name();
    return ObjectPath(parent->Object()) + "/" + object.Name();
}

}  // namespace eng::ui
