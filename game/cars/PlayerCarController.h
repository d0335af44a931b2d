// Sets the human's car up (colour, winner flag, rank) and turns the player's touch into steering.
#pragma once
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace eng {
class Template;
class AudioSource;
class Material;
class MeshRenderer;
class RigidBody;
struct Contact;
}  // namespace eng

namespace kurvo {

class PlayerCarMovement;

class PlayerCarController : public eng::Component {
    ENG_COMPONENT(PlayerCarController)
public:
    float halfScreenWidth = 0;
    bool isCarFired = false;
    static inline eng::Ref<PlayerCarController> instance;
    static PlayerCarController* Instance() { return instance.Get(); }
    eng::Ref<PlayerCarMovement> carMovement;
    eng::Ref<eng::RigidBody> myBody;
    std::shared_ptr<eng::Template> hitEffect;
    std::shared_ptr<eng::Template> deathEffect;
    eng::Ref<eng::AudioSource> carExplodeAS;
    eng::Ref<eng::AudioSource> carEngineAS;
    std::shared_ptr<eng::Material> carChasisMat;
    eng::Ref<eng::MeshRenderer> carChassisMesh;
    eng::Ref<eng::GameObject> crownObj;
    eng::Ref<eng::GameObject> shieldObj;
    static inline bool isHumanPlayerWinner = false;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    void Init();
    void EnableCarEngineSound(bool flag);
    // The live chassis material of this car (its own copy once the movement has taken it).
    std::shared_ptr<eng::Material> GetCarChassisMaterial();

    // Elimination and growth (game/cars/CarElimination.cpp).
    void OnContactEnter(const eng::Contact& contact) override;
    eng::Routine BlastCar(float waitTime);
    eng::Routine MakeCarDarker();
    void RemovePlayer();
    void IncreaseStrength();
    void HumanPlayerWin();

private:
    int wonSubscription = 0;
};

// The part of a material name before the first space: the shared name of a per-object copy.
std::string_view RemoveInstanceFromName(std::string_view name);

}  // namespace kurvo
