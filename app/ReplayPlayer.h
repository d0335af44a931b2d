// Watching a tape in the window: pause, one frame at a time, speeds from a quarter to eight times,
// and jumps to the match's events (deaths, shields, the hole, respawns, the outcome) or to any
// frame of its timeline. Every frame
// runs at its recorded step whatever the speed, so the run watched is the run recorded: its trace
// is the headless replay's. Going back starts the run again from the tape's first frame, run
// unseen up to the frame wanted.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/ReplayCamera.h"

namespace eng {
class Engine;
class UiPainter;
class RenderSystem;
struct CameraView;
struct WindowedRunOptions;
}  // namespace eng

namespace kurvo {

class Tape;
class TapePlayer;

class ReplayPlayer {
public:
    static constexpr float SPEEDS[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
    // Whether `speed` is one of SPEEDS.
    static bool KnownSpeed(double speed);

    struct Options {
        float speed = 1.0f;
        // When 0 or more: run unseen up to this many frames, then pause there (a jump back starts a
        // new run so).
        long long startFrame = -1;
    };
    struct Event {
        long long frame = 0;
        double time = 0;
        std::string what;  // "died", "shield", "hole", "respawn", "won", "outcome"
    };

    // Listens to the trace for the match's events while it lives.
    ReplayPlayer(const Tape& tape, TapePlayer& player, Options options);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Runs the window's frames through the player (its batches, steps, keys and pointer), and
    // draws through its camera with its bar on top; both live no longer than the player.
    void Wire(eng::WindowedRunOptions& options);
    void Show(eng::RenderSystem& render);

    // The window's batch for one displayed frame (WindowedRunOptions::framesToRun, replayStep).
    int FramesToRun();
    float NextStep();
    // Space pauses and goes on; Right (or '.') steps one frame; Up and Down (or '+' and '-')
    // change the speed; N jumps to the next event, B back to the one before, Home to the start.
    // The camera's keys go to the camera (ReplayCamera::OnKeyDown).
    void OnKey(const std::string& key);
    void OnKeyUp(const std::string& key);
    // A click on the timeline jumps to its frame (to an event's when on its mark or near it).
    void OnClick(float x, float y);
    // A drag that did not start on the bar, and the wheel, fly the free camera.
    void OnDrag(float dx, float dy);
    void OnWheel(float notches);
    // Puts the view of the camera chosen in place of the game's, for the frame being drawn.
    void View(eng::Engine& engine, eng::CameraView& view);
    void Paint(eng::Engine& engine, eng::UiPainter& painter, glm::ivec2 viewport) const;

    // Set once the player asked to go back: the frame the new run is to start at.
    std::optional<long long> RestartAt() const { return restartAt; }
    float Speed() const { return SPEEDS[speedIndex]; }
    const std::vector<Event>& Events() const { return events; }
    ReplayCamera& Camera() { return camera; }

private:
    void Pause();
    void JumpTo(long long frame);
    // Where the timeline is drawn in a viewport: its left and right ends and its height.
    struct Line {
        float x0, x1, y, scale;
    };
    static Line TimelineIn(glm::ivec2 viewport);
    // Whether a point of the viewport the bar was last drawn in lies on the bar.
    bool OnBar(float x, float y) const;
    long long Frame() const;

    const Tape& tape;
    TapePlayer& player;
    std::vector<Event> events;
    int sink = 0;
    size_t speedIndex = 2;
    float owed = 0;  // frames owed at speeds below one
    bool paused = false;
    bool stepOne = false;
    long long seekTo = -1;    // run unseen up to this frame, then pause
    bool seekEvent = false;   // run unseen until the next event, then pause
    size_t eventsAtSeek = 0;  // how many events were known when that seek began
    std::optional<long long> restartAt;
    // The bar shows while paused and for a few seconds after a key, and leaves the game alone
    // otherwise (a shot of a replay playing is a shot of the game).
    std::chrono::steady_clock::time_point lastKey{};
    mutable glm::ivec2 shownIn{0};  // the viewport the bar was last drawn in, 0 while hidden

    ReplayCamera camera;
    bool dragFromBar = false;  // the button went down on the bar: its drag is no camera's
    float dragged = 0;         // pixels dragged since the press, before the camera takes it
    std::chrono::steady_clock::time_point lastView{};
};

}  // namespace kurvo
