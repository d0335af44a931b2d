// Everything a run of the game needs around the engine: the content library and the scene
// loader, physics, the interface, audio. Made after the engine and the platform services, and
// gone before them.
#pragma once
#include <memory>

namespace eng {
class AssetLibrary;
class AudioSystem;
class Engine;
namespace ui {
class UiSystem;
}
}  // namespace eng

namespace kurvo {

class GameSession {
public:
    // Headless runs mix into the null output; windowed runs open the sound device.
    GameSession(eng::Engine& engine, bool headless);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Loads the first scene; the splash goes on to the scene "Game" by itself.
    void Start();

    eng::AssetLibrary& Assets() { return *assets; }

    // For the last session of a process: the content library is not taken apart with the
    // session but left to the end of the process, which hands its memory back at once (freeing
    // every template's records one by one costs a whole headless run a few per cent). It stays
    // reachable from a global, so a leak checker does not count it.
    void LeaveAssetsToProcessEnd();

private:
    eng::Engine& engine;
    std::unique_ptr<eng::AssetLibrary> assets;
    std::unique_ptr<eng::AudioSystem> audio;
    std::unique_ptr<eng::ui::UiSystem> ui;
};

}  // namespace kurvo
