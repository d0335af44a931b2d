// The state every part of the game shares while it runs: settings flags, round and level,
// the human's car, and the results of the current match. It keeps no history and saves nothing.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace kurvo {

// Other components read and write these values through Instance(). The setters check nothing, so a
// caller must pass values that are already in range.
class GameManager : public eng::Component {
    ENG_COMPONENT(GameManager)
public:
    // Set by OnCreate; a GameManager created later would take the place of the earlier one.
    static inline eng::Ref<GameManager> instance;
    static GameManager* Instance() { return instance.Get(); }

    // The three settings flags start as off and hold that until the stored settings are copied in.
    bool isEnableSounds = false;
    bool isEnableMusic = false;
    bool isEnableVibrate = false;
    bool isPlayerWin = false;
    // Counts from 0 and indexes ScreenController's template lists. KurvoController fills it from
    // storage before the round's objects are built.
    int currentRoundIndex = 0;
    int currentLevelNumber = 0;
    int playerCarIndex = 0;
    int playerKilledCounter = 0;
    std::string lastCollidedPlayerName;
    int playerCarRank = 0;

    bool IsEnableSounds() const { return isEnableSounds; }
    void SetIsEnableSounds(bool v) { isEnableSounds = v; }
    bool IsEnableMusic() const { return isEnableMusic; }
    void SetIsEnableMusic(bool v) { isEnableMusic = v; }
    bool IsEnableVibrate() const { return isEnableVibrate; }
    void SetIsEnableVibrate(bool v) { isEnableVibrate = v; }
    bool IsPlayerWin() const { return isPlayerWin; }
    void SetIsPlayerWin(bool v) { isPlayerWin = v; }
    int CurrentRoundIndex() const { return currentRoundIndex; }
    void SetCurrentRoundIndex(int v) { currentRoundIndex = v; }
    int CurrentLevelNumber() const { return currentLevelNumber; }
    void SetCurrentLevelNumber(int v) { currentLevelNumber = v; }
    int PlayerCarIndex() const { return playerCarIndex; }
    void SetPlayerCarIndex(int v) { playerCarIndex = v; }
    int PlayerKilledCounter() const { return playerKilledCounter; }
    void SetPlayerKilledCounter(int v) { playerKilledCounter = v; }
    const std::string& LastCollidedPlayerName() const { return lastCollidedPlayerName; }
    // Takes the text by value and moves it in, so a temporary is not copied.
    void SetLastCollidedPlayerName(std::string v) { lastCollidedPlayerName = std::move(v); }
    int PlayerCarRank() const { return playerCarRank; }
    void SetPlayerCarRank(int v) { playerCarRank = v; }

    // The execution-order table gives this class -1000, its lowest value, so the instance is set
    // before the other listed types are created.
    void OnCreate() override { instance = this; }
};

}  // namespace kurvo
