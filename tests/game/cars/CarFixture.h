// A flat floor, the game state, a match controller without an arena, and cars made from the
// shipped templates, for the driving and contact tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/services/Device.h"
#include "game/cars/AICarController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/match/GameController.h"
#include "game/match/GameLayers.h"
#include "game/state/GameManager.h"
#include "tests/support/GameFixture.h"

namespace test {

// Counts the vibration requests instead of sending them anywhere.
struct VibrationLog : eng::Vibration {
    std::vector<int64_t> requests;
    void Vibrate(int64_t milliseconds) override { requests.push_back(milliseconds); }
};

// Made before the engine, so that the audio outlives the engine that refers to it.
struct SilentAudio {
    eng::AudioSystem audio{eng::AudioBackend::Null};
};

struct CarFixture : SilentAudio, GameFixture {
    eng::AssetLibrary library;
    VibrationLog vibrations;
    eng::ScopedServices vibrationInstalled{
        eng::ServiceSet{&settings, &ads, &analytics, &vibrations, &application}};
    kurvo::GameManager* state = nullptr;
    kurvo::GameController* match = nullptr;

    CarFixture() {
        engine.AddSystem(audio);
        kurvo::GameLayers::Apply();
        eng::PhysicsSystem::Of(engine);
        state = &scene().CreateObject("GameManager").AddComponent<kurvo::GameManager>();
        state->SetCurrentLevelNumber(1);
        eng::GameObject& floor = scene().CreateObject("Floor");
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<eng::BoxCollider>().size = {400, 1, 400};
        match = &scene().CreateObject("GamePlay").AddComponent<kurvo::GameController>();
        eng::GameObject& point = scene().CreateObject("Target");
        point.SetTag("TempTarget");
        point.GetTransform().SetPosition({0, 0.8f, 150});
        match->tempTargets.emplace_back(point);
        Frames(1);  // the controller starts
        kurvo::GameController::gameStarted = false;
    }
    ~CarFixture() {
        engine.RemoveSystem(audio);
        kurvo::GameController::gameStarted = false;
        kurvo::PlayerCarController::isHumanPlayerWinner = false;
    }

    eng::GameObject& Car(const char* version, int model, eng::Vec3 at, float yaw) {
        char path[64];
        std::snprintf(path, sizeof path, "@templates/cars/%s/Car%02d", version, model);
        std::string error;
        eng::GameObject* car = eng::Instantiate(path, at, eng::Euler(0, yaw, 0), nullptr, &error);
        EXPECT_NE(car, nullptr) << error;
        return *car;
    }
    // A car stands on the floor at its model's resting height; it starts on the next frame.
    kurvo::PlayerCarMovement& Human(int model = 0, eng::Vec3 at = {0, 0.75f, 0}, float yaw = 0) {
        return *Car("human", model, at, yaw).GetComponent<kurvo::PlayerCarMovement>();
    }
    kurvo::AICarMovement& Rival(int model = 0, eng::Vec3 at = {0, 0.75f, 0}, float yaw = 0) {
        return *Car("ai", model, at, yaw).GetComponent<kurvo::AICarMovement>();
    }

    // Yaw of a car's body in degrees, -180..180.
    static float Yaw(const eng::GameObject& car) {
        eng::Vec3 f = car.GetTransform().forward();
        return std::atan2(f.x, f.z) * eng::RAD2DEG;
    }
};

}  // namespace test
