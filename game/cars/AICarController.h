// A rival car's controller: its start-up (name label and random body colour).
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace eng {
class Template;
class Material;
class MeshRenderer;
class RigidBody;
class Text;
}  // namespace eng

namespace kurvo {

class AICarMovement;

class AICarController : public eng::Component {
    ENG_COMPONENT(AICarController)
public:
    bool isCarFired = false;
    eng::Ref<eng::RigidBody> myBody;
    eng::Ref<AICarMovement> carMovement;
    std::shared_ptr<eng::Template> hitEffect;
    std::shared_ptr<eng::Template> deathEffect;
    eng::Ref<eng::Text> playerNameText;
    std::shared_ptr<eng::Material> carChasisMat;

    void OnCreate() override;
    void OnStart() override;
};

}  // namespace kurvo
