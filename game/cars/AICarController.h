// A rival car's controller: its start-up (name label and random body colour).
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace eng {
class Template;
class Material;
class MeshRenderer;
class RigidBody;
struct Contact;
}  // namespace eng

namespace eng::ui {
class Text;
}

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
    // The label above the car; it shows the player name the lobby gave the car's object.
    eng::Ref<eng::ui::Text> playerNameText;
    std::shared_ptr<eng::Material> carChasisMat;

    void OnCreate() override;
    void OnStart() override;

    // Elimination and growth (game/cars/CarElimination.cpp).
    void OnContactEnter(const eng::Contact& contact) override;
    eng::Routine BlastCar(float waitTime);
    eng::Routine MakeCarDarker();
    void RemovePlayer();
    void IncreaseStrength();
};

}  // namespace kurvo
