#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/services/AdsSimulator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/WidgetPath.h"
#include "game/ads/AdMobAdsController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// Arena radii by round index, the edge the bot keeps away from.
constexpr float ARENA_RADIUS[] = {22, 25, 28};
// Frames (at 60 a second) alone with one rival without a touch before the bot breaks off, and
// how long it then runs straight on.
constexpr int DUEL_CIRCLE_FRAMES = 15 * 60;
constexpr int RUN_STRAIGHT_FRAMES = 90;

// Whether components of a dynamic type are buttons, remembered by type: a dynamic_cast of
// every component of the scene, every frame, was most of a headless run.
bool IsButtonType(const eng::Component& c) {
    static std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(c);
    auto it = known.find(type);
    if (it == known.end())
        it = known.emplace(type, dynamic_cast<const eng::ui::Button*>(&c) != nullptr).first;
    return it->second;
}

// The buttons of the shown objects under a canvas, in the order a depth-first walk meets them.
// A switched-off object hides everything below it, so its subtree is not walked.
void CollectShownButtons(const eng::GameObject& object, std::vector<eng::ui::Button*>& out) {
    if (!object.activeInHierarchy()) return;
    for (const auto& c : object.Components()) {
        if (IsButtonType(*c)) {
            // Let the object itself say which of its buttons are still attached.
            for (eng::ui::Button* b : object.GetComponents<eng::ui::Button>()) out.push_back(b);
            break;
        }
    }
    for (const eng::Transform* child : object.GetTransform().Children())
        CollectShownButtons(child->Object(), out);
}

}  // namespace

Bot::Bot(eng::Engine& e, Style s, uint64_t seed) : engine(e), style(s) {
    random.Seed(seed ^ 0x9e3779b97f4a7c15ull);
}

// Nothing in the scene changes while the bot decides, so one walk serves every question of a poll.
const Bot::Sight& Bot::Look() const {
    if (!sightValid) {
        sightValid = true;
        sight.buttons.clear();
        // Buttons answer only under a switched-on canvas: the arena and the cars, most of the
        // scene, are not walked. Top-level canvases in the order they were made, as the roots.
        canvasRoots.clear();
        for (eng::ui::Canvas* canvas : eng::ui::Canvas::Enabled())
            if (!canvas->GetTransform().parent() && &canvas->GetScene() == &engine.GetScene())
                canvasRoots.push_back(canvas);
        std::sort(
            canvasRoots.begin(), canvasRoots.end(),
            [](const eng::ui::Canvas* a, const eng::ui::Canvas* b) { return a->Sequence() < b->Sequence(); });
        for (const eng::ui::Canvas* canvas : canvasRoots)
            CollectShownButtons(canvas->Object(), sight.buttons);
    }
    return sight;
}

// The arena's dips and obstacles stay for the whole match; the hole's barrier among them is
// switched on only when the hole opens.
const Bot::Hazards& Bot::HazardsOf(GameController& match) {
    if (hazards.match.Get() != &match) {
        hazards.match = eng::Ref<GameController>(&match);
        hazards.dips.clear();
        hazards.obstacles.clear();
        eng::Scene& scene = engine.GetScene();
        for (eng::GameObject* dip : scene.FindObjectsWithTag(GameConstants::TAG_DIP))
            hazards.dips.emplace_back(dip);
        if (eng::GameObject* barrier = match.obstacleColliderObj.Get())
            hazards.obstacles.emplace_back(barrier);
        for (eng::GameObject* o : scene.FindObjectsWithTag(GameConstants::TAG_OBSTACLE))
            if (o != match.obstacleColliderObj.Get()) hazards.obstacles.emplace_back(o);
    }
    return hazards;
}

const std::vector<const eng::GameObject*>& Bot::Shown(const std::vector<eng::Ref<eng::GameObject>>& objects) {
    shownScratch.clear();
    for (const auto& ref : objects)
        if (const eng::GameObject* o = ref.Get(); o && o->activeInHierarchy() && !o->IsDestroyed())
            shownScratch.push_back(o);
    return shownScratch;
}

eng::ui::Button* Bot::FindShownButton(const std::string& op) const {
    for (eng::ui::Button* b : Look().buttons)
        if (b->IsInteractable() && b->onClick == op && !b->Object().IsDestroyed()) return b;
    return nullptr;
}

bool Bot::ButtonShown(const std::string& op) const {
    return FindShownButton(op) != nullptr;
}

bool Bot::TapButton(const std::string& op) {
    eng::ui::Button* button = FindShownButton(op);
    if (!button) return false;
    if (!tap.Start(engine.GetScene(), eng::ui::ObjectPath(button->Object()))) return false;
    // The black flash catches touches for a moment after most taps: give it time before the next.
    Wait(40);
    return true;
}

void Bot::Poll(eng::ScriptedInput& input) {
    sightValid = false;  // the last frame may have switched screens
    // A match counts once its game-over panel was shown and the main menu came back, whoever
    // pressed Retry (the monkey's taps may).
    if (ButtonShown("OnRetryButtonClick") && ButtonShown("OnEarnCoinsButtonClick")) leftGameOver = true;
    if (tap.Active()) {
        tap.Poll(input);
        return;
    }
    // The HUD stays on behind the dialogs and panels that stop a match, so look at those first.
    const bool held = ButtonShown("OnResumeButtonClick") || ButtonShown("OnNoButtonClick") ||
                      ButtonShown("OnGameContinueButtonClick") || ButtonShown("OnRetryButtonClick");
    if (!held && GameController::gameStarted && ButtonShown("OnPauseButtonClick")) {
        if (pauseFrames == 0 && cooldown <= 0 && Chance(style == Style::Monkey ? 0.002f : 0.0005f)) {
            input.ReleasePointer();
            TapButton("OnPauseButtonClick");
            pauseFrames = 1;
            return;
        }
        if (style == Style::Monkey && Chance(0.0015f)) input.PressBack();
        if (cooldown > 0) --cooldown;
        Steer(input);
        return;
    }
    input.ReleasePointer();
    if (cooldown > 0) {
        --cooldown;
        return;
    }
    Navigate(input);
}

void Bot::Navigate(eng::ScriptedInput& input) {
    // While a video plays the viewer settings decide; the bot waits for it to close.
    if (auto* ads = engine.FindSystem<eng::AdsSimulator>(); ads && ads->CurrentOverlay().showing) return;
    // Back on the main menu after a game over: that match is done. Checked before anything
    // else, so that a random tap cannot start a match past the limit.
    if (ButtonShown("OnPlayButtonClick")) {
        if (leftGameOver) {
            leftGameOver = false;
            readResults = false;
            ++retries;
        }
        if (retries >= matchLimit) {
            stopped = true;
            return;
        }
    }
    // Whatever else is shown, the quit dialog is answered No.
    if (TapButton("OnNoButtonClick")) return;
    if (style == Style::Monkey && Chance(0.25f)) {
        // A tap anywhere; rarely the back key.
        if (Chance(0.1f)) {
            input.PressBack();
        } else {
            const eng::Vec2 at{random.Range(0.0f, static_cast<float>(engine.input.screenWidth - 1)),
                               random.Range(0.0f, static_cast<float>(engine.input.screenHeight - 1))};
            input.SetPointer(true, at);
        }
        Wait(5);
        return;
    }
    if (ButtonShown("OnResumeButtonClick")) {
        // Paused: wait a little, then resume.
        if (++pauseFrames < 40) return;
        pauseFrames = 0;
        TapButton("OnResumeButtonClick");
        return;
    }
    if (TapButton("OnCloseButtonClick")) return;
    if (ButtonShown("OnGameContinueButtonClick")) {
        if (!decidedContinue) {
            decidedContinue = true;
            auto* ads = AdMobAdsController::Instance();
            const bool watch = ads && ads->IsAdmobRewardedVideoLoaded() && Chance(0.5f);
            TapButton(watch ? "OnGameContinueButtonClick" : "OnNoThanksButtonClick");
        }
        return;
    }
    decidedContinue = false;
    if (ButtonShown("OnRetryButtonClick") && ButtonShown("OnEarnCoinsButtonClick")) {
        OnResults();
    } else if (ButtonShown("OnNextCarButtonClick")) {
        InGarage();
    } else if (ButtonShown("OnPlayButtonClick")) {
        OnMainMenu();
    }
}

void Bot::OnResults() {
    if (!readResults) {
        // A player reads the results before going on.
        readResults = true;
        Wait(120);
        return;
    }
    if (!triedEarnCoins) {
        triedEarnCoins = true;
        auto* ads = AdMobAdsController::Instance();
        if (ads && ads->IsAdmobRewardedVideoLoaded() && Chance(0.3f)) {
            TapButton("OnEarnCoinsButtonClick");
            Wait(60);
            return;
        }
    }
    if (TapButton("OnRetryButtonClick")) {
        triedEarnCoins = false;
        readResults = false;
    }
}

void Bot::InGarage() {
    // Look for a car to unlock, then choose it; or leave.
    if (garageSteps++ < 16 && ButtonShown("OnCarUnlockButtonClick")) {
        if (TapButton("OnCarUnlockButtonClick")) return;
    }
    if (garageSteps < 16 && Chance(0.5f) && TapButton("OnNextCarButtonClick")) return;
    garageSteps = 0;
    if (!TapButton("OnChooseCarButtonClick")) TapButton("OnBackButtonClick");
}

void Bot::OnMainMenu() {
    const int coins = DataStorage::RetrieveEarnedCoins();
    bool affordable = false;
    for (int car = 0; car < 16; ++car)
        if (DataStorage::RetrieveCarLockStatus(car) == 0 &&
            DataCollection::PLAYER_CARS_COST[static_cast<size_t>(car)] <= coins)
            affordable = true;
    const float garageChance = style == Style::Monkey ? 0.2f : (affordable ? 0.6f : 0.0f);
    if (Chance(garageChance) && TapButton("OnCarsButtonClick")) return;
    TapButton("OnPlayButtonClick");
}

void Bot::Steer(eng::ScriptedInput& input) {
    GameController* match = GameController::Instance();
    PlayerCarMovement* car = match ? match->playerCarObject.Get() : nullptr;
    const float width = static_cast<float>(engine.input.screenWidth);
    const float height = static_cast<float>(engine.input.screenHeight);
    if (!car || car->isDead) {
        input.ReleasePointer();
        return;
    }
    if (style == Style::Monkey) {
        if (steerHold-- <= 0) {
            steerHold = random.Range(5, 40);
            steerDirection = static_cast<float>(random.Range(-1, 2));
        }
    } else {
        steerDirection = BotSteering(*match, *car);
    }
    if (steerDirection > 0)
        input.SetPointer(true, {width * 0.75f, height * 0.5f});
    else if (steerDirection < 0)
        input.SetPointer(true, {width * 0.25f, height * 0.5f});
    else
        input.ReleasePointer();
}

float Bot::BotSteering(GameController& match, PlayerCarMovement& car) {
    const eng::Transform& me = car.GetTransform();
    const eng::Vec3 pos = me.position();
    const eng::Vec3 forward = me.forward();
    eng::Vec3 centre{0, 0, 0};
    if (auto* track = match.environmentTrack.Get()) centre = track->GetTransform().position();
    const int round = GameManager::Instance() ? GameManager::Instance()->CurrentRoundIndex() : 0;
    const float radius = ARENA_RADIUS[round >= 0 && round < 3 ? round : 0];
    eng::Vec3 toCentre = centre - pos;
    toCentre.y = 0;
    const float fromCentre = eng::Magnitude(toCentre);
    int rivals = 0;
    eng::Vec3 goal = RamGoal(match, car, centre, rivals);
    WatchForStalls(car, pos, rivals);
    if (runStraight > 0) {
        --runStraight;
        goal = pos + forward * 10.0f;
    }
    // Near the edge (or heading out of it), the centre wins.
    const float lookAhead = fromCentre + glm::dot(eng::Normalize(-toCentre), forward) * 4.0f;
    if (lookAhead > radius * 0.72f) goal = centre;
    goal = AroundHazards(match, pos, forward, goal);
    eng::Vec3 want = goal - pos;
    want.y = 0;
    const float angle = eng::SignedAngle(eng::Vec3{forward.x, 0, forward.z}, want, eng::Vec3{0, 1, 0});
    float direction = angle > 12.0f ? 1.0f : (angle < -12.0f ? -1.0f : 0.0f);
    if (breakAway > 0) {
        --breakAway;
        direction = 1.0f;
    }
    return direction;
}

eng::Vec3 Bot::RamGoal(GameController& match, PlayerCarMovement& car, eng::Vec3 centre, int& rivals) const {
    // A little beyond the nearest rival on the side away from the centre, so that the ram pushes
    // it toward the edge.
    const eng::Vec3 pos = car.GetTransform().position();
    eng::Vec3 goal = centre;
    float best = 1e9f;
    for (const auto& entry : match.gamePlayCarList) {
        eng::GameObject* other = entry.Get();
        if (!other || other == &car.Object()) continue;
        ++rivals;
        const eng::Vec3 at = other->GetTransform().position();
        eng::Vec3 d = at - pos;
        d.y = 0;
        const float dist = eng::Magnitude(d);
        if (dist < best) {
            best = dist;
            eng::Vec3 outward = at - centre;
            outward.y = 0;
            goal = at + eng::Normalize(outward) * 2.0f;
        }
    }
    return goal;
}

void Bot::WatchForStalls(const PlayerCarMovement& car, eng::Vec3 pos, int rivals) {
    // Pinned against a rival or an obstacle: break away for a moment, then come back.
    eng::Vec3 moved = pos - lastPosition;
    moved.y = 0;
    if (++stuckCheck >= 60) {
        stuckCheck = 0;
        if (eng::Magnitude(moved) < 2.0f) breakAway = 45;
        lastPosition = pos;
    }
    // A rival chasing the bot while the bot chases it can drive round in one circle with it
    // for good: when the two have not touched for a while, the bot runs straight on for a
    // moment, as a player would, and the rival comes at it from the side.
    const bool touched = car.elapsedEngineStartWaiting < lastStartWaiting;
    lastStartWaiting = car.elapsedEngineStartWaiting;
    duelFramesUntouched = rivals == 1 && !touched ? duelFramesUntouched + 1 : 0;
    if (duelFramesUntouched > DUEL_CIRCLE_FRAMES) {
        duelFramesUntouched = 0;
        runStraight = RUN_STRAIGHT_FRAMES;
    }
}

eng::Vec3 Bot::AroundHazards(GameController& match, eng::Vec3 pos, eng::Vec3 forward, eng::Vec3 goal) {
    // Steer around dips that lie ahead.
    const Hazards& hazards = HazardsOf(match);
    for (const eng::GameObject* dip : Shown(hazards.dips)) {
        eng::Vec3 d = dip->GetTransform().position() - pos;
        d.y = 0;
        if (eng::Magnitude(d) < 6.0f && glm::dot(eng::Normalize(d), forward) > 0.6f) goal = pos - d + forward;
    }
    // And around pillars and the hole's barrier: pressed against one, the car would push on
    // it for good while the rival behind it waits, and the match would never end.
    for (const eng::GameObject* obstacle : Shown(hazards.obstacles)) {
        const auto* round = obstacle->GetComponent<eng::CylinderCollider>();
        if (!round) continue;
        eng::Vec3 d = obstacle->GetTransform().position() - pos;
        d.y = 0;
        const float clearance = eng::Magnitude(d) - round->radius;
        if (clearance < 3.0f && glm::dot(eng::Normalize(d), forward) > 0.5f) goal = pos - d + forward;
    }
    return goal;
}

}  // namespace kurvo
