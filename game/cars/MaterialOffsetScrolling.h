// Scrolls the main texture of its object's own material sideways at a constant speed.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {
class MeshRenderer;
}

namespace kurvo {

class MaterialOffsetScrolling : public eng::Component {
    ENG_COMPONENT(MaterialOffsetScrolling)
public:
    float scrollSpeed = 0.4f;
    eng::Ref<eng::MeshRenderer> meshRenderer;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace kurvo
