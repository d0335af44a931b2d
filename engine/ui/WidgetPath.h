// Names of interface objects as tests, bots and traces see them.
#pragma once
#include <string>

namespace eng {
class GameObject;
}  // namespace eng

namespace eng::ui {

// "Root/Child/Grandchild": the names from the scene root down to the object.
std::string ObjectPath(const GameObject& object);

}  // namespace eng::ui
