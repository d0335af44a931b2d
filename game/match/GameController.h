// Runs one match: places the human's car, fills the lobby with rivals, schedules the shields and
// the track hole, keeps the match list tidy and declares the winner.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace kurvo {

class PlayerCarMovement;

class GameController : public eng::Component {
    ENG_COMPONENT(GameController)
public:
    static inline eng::Ref<GameController> instance;
    static GameController* Instance() { return instance.Get(); }
    // True from the end of the lobby; cars drive only while it is set.
    static inline bool gameStarted = false;

    bool usedGameContinueOption = false;
    int shieldCounter = 0;
    eng::Ref<PlayerCarMovement> playerCarObject;
    // Every car in play, the human's included; entries of destroyed cars are stale.
    std::vector<eng::Ref<eng::GameObject>> gamePlayCarList;
    std::vector<eng::Ref<eng::GameObject>> tempTargets;

    bool UsedGameContinueOption() const { return usedGameContinueOption; }
    void SetUsedGameContinueOption(bool v) { usedGameContinueOption = v; }

    void Init();
    void SpawnPlayerCar();
    void StartGame();
    int GetLevelRandomAICarIndex();
    void HideGameInstructionPanel();
    void SpawnShieldPowerUp();
    void MakeHoleInTrack();
    void EnableDeepCollider();
    void OnTrackHoleMovementComplete();
    eng::Vec3 FindSafePlaceForSpawning();
    void RespawnPlayerCar();
    void UpdatePlayerCar();
    void AssignNewTargetToOpponentCar();
    void CheckForNullCarEntry();
    void CheckForPlayerWinner();
};

}  // namespace kurvo
