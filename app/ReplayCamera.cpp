#include "app/ReplayCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/CameraView.h"
#include "game/cars/CameraFollow.h"
#include "game/cars/CarMovement.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/match/GameController.h"

namespace kurvo {

namespace {

// The free camera's keys and the way each moves it: x sideways, y up, z forward over the ground,
// and w its turn.
struct FreeKey {
    const char* key;
    eng::Vec3 move;
    float turn;
};
constexpr FreeKey FREE_KEYS[] = {
    {"W", {0, 0, 1}, 0}, {"S", {0, 0, -1}, 0}, {"A", {-1, 0, 0}, 0}, {"D", {1, 0, 0}, 0},
    {"R", {0, 1, 0}, 0}, {"F", {0, -1, 0}, 0}, {"Q", {0, 0, 0}, -1}, {"E", {0, 0, 0}, 1},
};

const FreeKey* FindFreeKey(const std::string& key) {
    for (const FreeKey& k : FREE_KEYS)
        if (key == k.key) return &k;
    return nullptr;
}

constexpr float MAX_PITCH = 89.0f;

}  // namespace

std::vector<eng::GameObject*> ReplayCamera::CarsInPlay() {
    std::vector<eng::GameObject*> cars;
    const GameController* match = GameController::Instance();
    if (!match) return cars;
    for (const auto& entry : match->gamePlayCarList) {
        eng::GameObject* car = entry.Get();
        if (!car || car->IsDestroyed()) continue;
        const CarMovement* movement = car->GetComponent<CarMovement>();
        if (movement && !movement->isDead) cars.push_back(car);
    }
    return cars;
}

void ReplayCamera::SetMode(Mode m, eng::GameObject* car) {
    if (m == Mode::Free && mode != Mode::Free) {
        // The free camera starts where the view was.
        freePosition = lastPosition;
        const eng::Vec3 f = lastRotation * eng::Vec3(0, 0, 1);
        yaw = glm::degrees(std::atan2(f.x, f.z));
        pitch = glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));
    }
    mode = m;
    followed = car;
    eng::Log::Device("replay", "camera: " + Label());
}

void ReplayCamera::Cycle() {
    const std::vector<eng::GameObject*> cars = CarsInPlay();
    if (mode == Mode::Free) return UseGame();
    // After the game's camera the first car, after a car the next one (or the first after where a
    // car that left stood), after the last the free camera.
    size_t next = 0;
    if (mode == Mode::Car) {
        const auto at = std::find(cars.begin(), cars.end(), followed.Get());
        next = at == cars.end() ? cars.size() : static_cast<size_t>(at - cars.begin()) + 1;
    }
    if (next < cars.size())
        SetMode(Mode::Car, cars[next]);
    else
        UseFree();
}

void ReplayCamera::UseGame() {
    SetMode(Mode::Game, nullptr);
}

bool ReplayCamera::Follow(size_t n) {
    const std::vector<eng::GameObject*> cars = CarsInPlay();
    if (n == 0 || n > cars.size()) return false;
    SetMode(Mode::Car, cars[n - 1]);
    return true;
}

void ReplayCamera::UseFree() {
    if (mode != Mode::Free) SetMode(Mode::Free, nullptr);
}

bool ReplayCamera::OnKeyDown(const std::string& key) {
    if (key == "C") {
        Cycle();
        return true;
    }
    if (key == "0") {
        UseGame();
        return true;
    }
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
        Follow(static_cast<size_t>(key[0] - '0'));
        return true;
    }
    if (!FindFreeKey(key)) return false;
    UseFree();
    if (std::find(held.begin(), held.end(), key) == held.end()) held.push_back(key);
    return true;
}

void ReplayCamera::OnKeyUp(const std::string& key) {
    held.erase(std::remove(held.begin(), held.end(), key), held.end());
}

// `local`: x sideways, y up, z forward, with the free camera's heading (not its tilt).
void ReplayCamera::Move(eng::Vec3 local) {
    const float rad = glm::radians(yaw);
    const eng::Vec3 forward{std::sin(rad), 0, std::cos(rad)}, right{std::cos(rad), 0, -std::sin(rad)};
    freePosition += right * local.x + eng::Vec3(0, local.y, 0) + forward * local.z;
}

void ReplayCamera::Drag(float dx, float dy) {
    UseFree();
    // Grabbing the ground: dragging right moves the view left, dragging down moves it forward.
    Move(eng::Vec3(-dx, 0, dy) * DRAG_SCALE);
}

void ReplayCamera::Wheel(float notches) {
    UseFree();
    const float y = glm::radians(yaw), p = glm::radians(pitch);
    freePosition += eng::Vec3(std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)) *
                    (notches * WHEEL_STEP);
}

void ReplayCamera::Update(float seconds) {
    if (mode != Mode::Free) {
        held.clear();
        return;
    }
    for (const std::string& key : held) {
        const FreeKey* k = FindFreeKey(key);
        if (!k) continue;
        Move(k->move * (MOVE_SPEED * seconds));
        yaw += k->turn * TURN_SPEED * seconds;
    }
}

void ReplayCamera::Apply(eng::Engine& engine, eng::CameraView& view) {
    if (mode == Mode::Car && !followed) {
        // The car followed is gone: back to the game's camera.
        UseGame();
    }
    if (mode == Mode::Car) {
        // The game's camera stands off its rig, which sits on the human's car; the same offset
        // from the car followed.
        const CameraFollow* rig = CameraFollow::Instance();
        const eng::Vec3 anchor = rig ? rig->GetTransform().position() : eng::Vec3(0);
        const eng::Vec3 car = eng::PhysicsSystem::Of(engine)
                                  .PresentationPose(*followed.Get(), engine.StepInterpolation())
                                  .position;
        view.position += car - anchor;
    } else if (mode == Mode::Free) {
        pitch = std::clamp(pitch, -MAX_PITCH, MAX_PITCH);
        view.position = freePosition;
        view.rotation = eng::Euler(pitch, yaw, 0);
    }
    lastPosition = view.position;
    lastRotation = view.rotation;
}

std::string ReplayCamera::Label() const {
    if (mode == Mode::Free) return "free camera";
    if (mode == Mode::Game || !followed) return "game camera";
    const std::vector<eng::GameObject*> cars = CarsInPlay();
    const auto at = std::find(cars.begin(), cars.end(), followed.Get());
    char count[48] = "";
    if (at != cars.end())
        std::snprintf(count, sizeof count, " (%zu of %zu)", static_cast<size_t>(at - cars.begin()) + 1,
                      cars.size());
    const bool human = followed->GetComponent<PlayerCarMovement>() != nullptr;
    return "following " + (human ? std::string("your car") : followed->Name()) + count;
}

}  // namespace kurvo
