// What the human's and the rivals' movement share: the tuning and scene references of a car,
// the body's drift, the chassis lean and the wheels, the skid trails, propulsion, the taking of
// the chassis material copies, the knock-back and hit flash of a contact, and the shield.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace eng {
class Template;
class Animator;
class Material;
class RigidBody;
struct Contact;
}  // namespace eng

namespace kurvo {

class GameController;

class CarMovement : public eng::Component {
    ENG_COMPONENT(CarMovement)
public:
    bool isShielded = false;
    // This car's own copies of the chassis materials and their colours when the car started.
    std::vector<std::shared_ptr<eng::Material>> carChasisMaterials;
    std::vector<eng::Color> defaultChasisColors;
    eng::Ref<eng::GameObject> lastCollidedEnemy;
    float elapsedEngineStartWaiting = 0;
    float appliedSpeed = 0;
    eng::Ref<GameController> gameController;
    eng::Ref<eng::RigidBody> myBody;
    bool leavingSkidTrail = false;
    eng::Ref<eng::GameObject> skidTrailLeft;
    eng::Ref<eng::GameObject> skidTrailRight;
    eng::Ref<eng::Animator> animator;

    float speed = 10;
    bool isDead = false;
    // Seconds of physics steps since the car died, while it has not exploded.
    float deadTime = 0;
    // Degrees per steering update: per rendered frame for the human, per physics step for a rival.
    float rotateSpeed = 200;
    float driftAngle = 50;
    float leanAngle = 10;
    // The rest of the handling comes from the car templates. While turning, the drift target
    // sways by driftWobble degrees at driftWobbleRate radians per second of match time.
    float driftWobble = 0;
    float driftWobbleRate = 0;
    // Rim spin in degrees per unit of speed and second, on a straight and while turning.
    float wheelSpinRate = 0;
    float driftWheelSpinRate = 0;
    // Per-second rates at which the front wheels follow the steer, and at which the base, the
    // chassis and the wheels come back once the turn ends.
    float wheelSteerRate = 0;
    float straightenRate = 0;
    // A knocked-out car's throw: the push away from the arena's centre on each of its three
    // frames, and the range of its random spin about the car's own axes.
    float throwForce = 0;
    eng::Vec3 throwTorqueMin{0};
    eng::Vec3 throwTorqueMax{0};
    eng::Ref<eng::GameObject> chassis;
    eng::Ref<eng::GameObject> carBase;
    std::vector<eng::Ref<eng::GameObject>> wheels;
    int frontWheels = 2;
    std::shared_ptr<eng::Template> skidTrailTemplate;
    eng::Ref<eng::GameObject> backwardLeftSkidGenerator;
    eng::Ref<eng::GameObject> backwardRightSkidGenerator;

    static const int ANIM_SKID_HASH_VALUE;
    static const int ANIM_MOVE_HASH_VALUE;
    static const int ANIM_SPAWN_HASH_VALUE;

    void DoSkidTrail(float rotateDirection);
    void StopAllVelocities();
    // Knock-back: half speed, then three impulses away from the first contact point, one per frame.
    eng::Routine ApplyReboundForce(const eng::Contact& contact);
    // The chassis flashes towards the hit colour and back, about 1/20 s each way.
    eng::Routine CarHitSplashAnimation();
    // Three frames of a push away from the arena's centre with a random spin (CarElimination.cpp).
    eng::Routine ThrowCarForce();
    // The end of one shield, a delayed call by this name scheduled at its pick-up: what the
    // pick-up added is taken back and the bubble is hidden.
    void StopShieldPowerUp();

protected:
    // The template's value is held to [0, number of wheels].
    void ClampFrontWheels();
    // Steps shared by both cars' start.
    void TakeChassisMaterialCopies();
    // Both skid marks made hidden and empty at the start, so that the first drift of a match only
    // shows them, as every later drift does.
    void PrepareSkidTrails();
    void PlayAnimation(int hash);
    // The pose of one steering update: body turn, drift yaw, chassis lean, wheel steer and spin.
    // dt is the frame time of the update.
    void SteerBody(float rotateDirection, float dt);
    // Counts the start wait; true once it has reached the threshold.
    bool StartWaitOver(float threshold, float stepLength);
    // Accelerates and sets the body's velocity along the car's forward direction.
    void Propel(float stepLength);
    // Stops the car and starts the knock-back (unless shielded) and the flash of a car contact.
    void ReactToCarContact(const eng::Contact& contact);
    // Impulse factor of the knock-back this car receives.
    virtual float CollisionImpulse() const = 0;
    // A pick-up met by the car's trigger: one tagged "Shield" and not taken yet (by another car in
    // this step) goes, and the car is shielded, heavier and faster by ShieldSpeedIncrease() and
    // shows its bubble for SHIELD_POWERUP_TIME. Shields overlap; each expiry takes its own part back.
    void TakeShield(eng::GameObject& pickup);
    // The bubble that shows this car's shield: the rival's own, the human's on its controller.
    virtual eng::GameObject* ShieldBubble() const = 0;
    // Speed a shield adds: a rival's shield makes it faster, the human's does not.
    virtual float ShieldSpeedIncrease() const = 0;

private:
    // An angle about one local axis of a part (1: y, 2: z) as the steering last wrote it, read
    // back as written while nothing else has written the part's rotation, instead of being worked
    // out again from the rotation at every update.
    struct KeptAngle {
        float Read(const eng::Transform& t, int axis) const;
        void Write(eng::Transform& t, int axis, float degrees);
        uint64_t writes = 0;  // the part's rotation writes after this one's, 0: none yet
        float degrees = 0;
    };
    KeptAngle baseYaw, chassisLean;
    std::array<KeptAngle, 4> wheelYaw{};  // the front wheels; any more are read from their rotation

    eng::Ref<eng::GameObject> MakeSkidTrail(eng::Ref<eng::GameObject>& trail,
                                            const eng::Ref<eng::GameObject>& generator);
};

}  // namespace kurvo
