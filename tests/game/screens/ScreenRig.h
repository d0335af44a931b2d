// A game world for screen tests: the sound rig plus the panel switcher with every screen as an
// empty object, switched off, ready for the screen under test to be added to it.
#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/services/Analytics.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/data/DataStorage.h"
#include "game/screens/ScreenController.h"
#include "tests/game/presentation/SoundRig.h"

namespace test {

// Analytics events, opened links and vibrations, in the order they happened:
// "event GameOpened", "event CarPurchased CarIndex=3", "open <url>", "vibrate 30".
struct ServiceLog : eng::Analytics, eng::Application, eng::Vibration {
    std::vector<std::string> lines;
    void LogEvent(std::string_view name) override { lines.push_back("event " + std::string(name)); }
    void LogEvent(std::string_view name, std::string_view parameter, int value) override {
        lines.push_back("event " + std::string(name) + " " + std::string(parameter) + "=" +
                        std::to_string(value));
    }
    void Quit() override { lines.push_back("quit"); }
    void OpenLink(std::string_view url) override { lines.push_back("open " + std::string(url)); }
    // The wake request is dropped without a log line, and ScreenKeptAwake answers true whatever
    // was asked, so a test cannot learn from this log whether the game asked for it.
    void KeepScreenAwake(bool) override {}
    bool ScreenKeptAwake() const override { return true; }
    void Vibrate(int64_t ms) override { lines.push_back("vibrate " + std::to_string(ms)); }
};

struct ScreenRig : SoundRig {
    // Declared before the installed services, which hold its address: members are destroyed in
    // reverse order, so the store and the log outlive the installation that points at them.
    eng::MemoryStore store;
    ServiceLog services;
    // One log object fills three service slots, which keeps events, links and vibrations in a
    // single sequence. The second slot is left null.
    eng::ScopedServices installed{eng::ServiceSet{&store, nullptr, &services, &services, &services}};
    kurvo::ScreenController* screens = nullptr;
    eng::GameObject* root = nullptr;

    explicit ScreenRig(bool sounds = true, bool music = true) : SoundRig(sounds, music) {
        // The storage is bound to this rig's own store before any screen exists, so values stored
        // by one test do not reach the next.
        kurvo::DataStorage::Use(store);
        game->currentLevelNumber = 1;
        // Screen() takes root's transform as the parent, so root must exist before the panels
        // below are made.
        root = &f.scene().CreateObject("Screens");
        screens = &root->AddComponent<kurvo::ScreenController>();
        screens->mainMenuPanel = Screen("MainMenu");
        screens->gameOverPanel = Screen("GameOver");
        screens->carsPanel = Screen("Cars");
        screens->carsGarrageObj = Screen("Garage");
        screens->gameHUDPanel = Screen("HUD");
        screens->blackFlashPanel = Screen("BlackFlash");
        screens->gameInstructionPanel = Screen("Lobby");
        screens->gameVictoryPanel = Screen("Victory");
        screens->quitDialog = Screen("QuitDialog");
        screens->settingsDialog = Screen("SettingsDialog");
        screens->gameContinuePanel = Screen("Continue");
        screens->pauseDialog = Screen("PauseDialog");
    }
    // The destructor body runs before the members are destroyed, so DataStorage lets go of the
    // store while it still exists.
    ~ScreenRig() { kurvo::DataStorage::Detach(); }

    eng::GameObject& Screen(const std::string& name) {
        eng::GameObject& o = f.scene().CreateObject(name, &root->GetTransform());
        o.SetActive(false);
        return o;
    }
    eng::GameObject& Child(eng::GameObject& parent, const std::string& name) {
        return f.scene().CreateObject(name, &parent.GetTransform());
    }
    eng::ui::Text& AddText(eng::GameObject& parent, const std::string& name) {
        return Child(parent, name).AddComponent<eng::ui::Text>();
    }
    eng::ui::Slider& AddSlider(eng::GameObject& parent, const std::string& name, float max) {
        eng::ui::Slider& s = Child(parent, name).AddComponent<eng::ui::Slider>();
        s.maxValue = max;
        return s;
    }
    eng::ui::Toggle& AddToggle(eng::GameObject& parent, const std::string& name) {
        return Child(parent, name).AddComponent<eng::ui::Toggle>();
    }
    // An unset reference counts as not shown. Only the screen's own switch is read, so a screen
    // under an inactive parent can still count as shown.
    bool Shown(const eng::Ref<eng::GameObject>& screen) const { return screen && screen->activeSelf(); }
    // Runs frames of 10 ms until the game clock reaches t.
    void RunUntil(double t) {
        // The frame limit, 1000 seconds of game time, ends the loop even when the clock stands
        // still. The 1e-9 margin keeps a tiny rounding error in t from costing an extra frame. A t
        // already reached runs no frame, so callers that wait for a while add the wait to the
        // current clock time.
        for (int i = 0; i < 100000 && f.engine.clock.time < t - 1e-9; ++i) f.Frames(1, 0.01f);
    }
};

}  // namespace test
