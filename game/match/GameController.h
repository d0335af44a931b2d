// Runs one match: places the human's car, fills the lobby with rivals, schedules the shields and
// the track hole, keeps the match list tidy and declares the winner.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/match/EffectPool.h"
#include "game/match/StandByCopies.h"

namespace eng {
class Template;
}

namespace kurvo {

class PlayerCarMovement;

class GameController : public eng::Component {
    ENG_COMPONENT(GameController)
public:
    // One wait of 0.3 s shared by every step of every lobby fill.
    static inline const eng::WaitSeconds WAIT_FOR_0_3_SECONDS{0.3f};
    static constexpr int MAX_SHIELDS = 2;
    static constexpr int CONFETTI_BURSTS = 4;
    // A continue is offered only while fewer cars than this are in play.
    static constexpr size_t CONTINUE_MAX_CARS = 5;
    static inline eng::Ref<GameController> instance;
    static GameController* Instance() { return instance.Get(); }

    bool usedGameContinueOption = false;
    int shieldCounter = 0;
    // True from the end of the lobby; cars drive only while it is set.
    static inline bool gameStarted = false;
    eng::Ref<PlayerCarMovement> playerCarObject;
    // Every car in play, the human's included; entries of destroyed cars are stale.
    std::vector<eng::Ref<eng::GameObject>> gamePlayCarList;
    std::vector<eng::Ref<eng::GameObject>> tempTargets;
    // By car index: the rival's and the human's version of each model.
    std::vector<std::shared_ptr<eng::Template>> gameAICars;
    std::vector<std::shared_ptr<eng::Template>> gamePlayerCars;
    eng::Ref<eng::GameObject> playerCarPosition;
    std::vector<eng::Ref<eng::GameObject>> playerRespawnOptions;
    std::vector<eng::Ref<eng::GameObject>> aiCarPositionsList;
    eng::Ref<eng::GameObject> carsParent;
    eng::Ref<eng::GameObject> environmentTrack;
    std::shared_ptr<eng::Template> confettiRainbowExpPref;
    std::shared_ptr<eng::Template> shieldPowerUpPref;
    eng::Ref<eng::GameObject> trackHoleObj;
    eng::Ref<eng::GameObject> obstacleColliderObj;
    eng::Ref<eng::GameObject> deepColliderObj;
    std::vector<eng::Ref<eng::GameObject>> existingColliderObjList;
    // The cars' explosion copies, made as the cars join (see SpawnCarEffect).
    EffectPool effects;
    // The shield pick-ups and the winner's confetti, made hidden once the lobby is full.
    StandByCopies shields;
    StandByCopies confetti;

    bool UsedGameContinueOption() const { return usedGameContinueOption; }
    void SetUsedGameContinueOption(bool v) { usedGameContinueOption = v; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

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
    void CheckForNullCarEntry();
    // Whether a car other than `human` is still in play (stale entries and cars on their way out
    // do not count).
    bool RivalLeft(const eng::GameObject& human) const;
    // Whether the human's car `human`, on its way out, is offered a continue: once per match,
    // while a rewarded video is ready, fewer than CONTINUE_MAX_CARS cars are in play and a rival
    // is left to fight.
    bool OffersContinue(const eng::GameObject& human) const;
    // The object of the human's car in play (playerCarObject's), or null.
    eng::GameObject* PlayerCar() const;
    // The outcome and the human's car coming and going (GameControllerOutcome.cpp).
    void RespawnPlayerCar();
    void UpdatePlayerCar();
    // Declares the human's car in play the winner, the last one standing: the cars decide when
    // (CheckForPlayerWinner, game/cars/CarElimination.h).
    void HumanWon();
    eng::Routine SpawnConfettiEffects();

private:
    eng::Routine FillLobby();
    // A car of the given model on a marker: the marker's x and z, the model's resting height.
    eng::GameObject* CreateCar(const std::shared_ptr<eng::Template>& carTemplate, int carIndex,
                               const eng::GameObject& marker, eng::Vec3 position);
};

}  // namespace kurvo
