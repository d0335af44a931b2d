// A button: released over it after a press on it, it calls its operation.
#pragma once
#include <string>

#include "engine/ui/Selectable.h"

namespace eng::ui {

class Button : public Selectable {
    ENG_COMPONENT(Button)
public:
    Ref<GameObject> target;  // where the operation lives; empty: this object
    std::string onClick;     // "Op" or "Type.Op"

protected:
    void OnPointerClick() override;
};

}  // namespace eng::ui
