// Where a replay is watched from: the game's own camera, any car still in play, or a free camera
// the viewer flies. It only moves the drawn view; the match never hears of it, so a replay watched
// from anywhere is the run that was recorded.
#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {
class Engine;
struct CameraView;
}  // namespace eng

namespace kurvo {

class ReplayCamera {
public:
    enum class Mode { Game, Car, Free };

    // The cars still in play, in the match's order (the human's first); empty outside a match.
    static std::vector<eng::GameObject*> CarsInPlay();

    // C: the game's camera, then each car in play, then the free camera, and round again.
    void Cycle();
    // The game's camera again.
    void UseGame();
    // The n-th car in play, from 1; false when there is no such car.
    bool Follow(size_t n);
    // The free camera, starting from the view drawn last.
    void UseFree();

    // Keys, by their SDL names: C cycles, 0 is the game's camera, 1 to 9 follow that car; W/A/S/D
    // move the free camera over the ground, Q/E turn it, R/F raise and lower it (any of them turns
    // the free camera on). Returns whether the key was the camera's.
    bool OnKeyDown(const std::string& key);
    void OnKeyUp(const std::string& key);
    // A drag of the pointer by pixels pans the free camera over the ground (the ground follows
    // the pointer); the wheel moves it along its view, by notches (up: nearer).
    void Drag(float dx, float dy);
    void Wheel(float notches);
    // The held keys move the free camera for `seconds` of watching time.
    void Update(float seconds);

    // The view drawn this frame: the game's view `view` as it is, moved along with the car followed
    // (the car sits where the game's camera shows the human's), or the free camera's.
    void Apply(eng::Engine& engine, eng::CameraView& view);

    Mode GetMode() const { return mode; }
    eng::GameObject* Followed() const { return followed.Get(); }
    // What the bar shows: "game camera", "following NAME (2 of 7)" (by the car's name tag, "your
    // car" for the human's), "free camera".
    std::string Label() const;

    static constexpr float MOVE_SPEED = 12.0f;  // metres per second, keys held
    static constexpr float TURN_SPEED = 90.0f;  // degrees per second, keys held
    static constexpr float WHEEL_STEP = 2.0f;   // metres per notch
    static constexpr float DRAG_SCALE = 0.05f;  // metres per pixel dragged

private:
    void SetMode(Mode m, eng::GameObject* car);
    void Move(eng::Vec3 local);

    Mode mode = Mode::Game;
    eng::Ref<eng::GameObject> followed;
    // The free camera's pose: where it is, its heading and how far it looks down, in degrees.
    eng::Vec3 freePosition{0};
    float yaw = 0, pitch = 0;
    eng::Vec3 lastPosition{0};
    eng::Quat lastRotation{1, 0, 0, 0};
    std::vector<std::string> held;
};

}  // namespace kurvo
