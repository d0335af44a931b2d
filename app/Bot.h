// Players for unattended runs. Both use the real screens through the scripted pointer, as a
// finger would, and drive from ScriptedInput::beforePoll.
//  - The bot plays to win: Play, steering away from the edge and the dips toward rivals it can
//    push off, the continue and earn-coins videos sometimes, the garage when coins allow,
//    pause and resume sometimes, Retry.
//  - The monkey taps anywhere, presses the back key, pauses and visits the garage at random;
//    it still moves the run on from screen to screen and never answers Yes to quitting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/ui/WidgetPress.h"

namespace eng {
class Engine;
class GameObject;
namespace ui {
class Button;
class Canvas;
}  // namespace ui
}  // namespace eng

namespace kurvo {

class GameController;
class PlayerCarMovement;

class Bot {
public:
    enum class Style { Bot, Monkey };

    Bot(eng::Engine& engine, Style style, uint64_t seed);
    // One poll of the input: continue a tap, or look at the screen and decide.
    void Poll(eng::ScriptedInput& input);

    // Matches that reached the game-over panel and were left through Retry.
    int RetriesPressed() const { return retries; }
    // The bot stops starting matches once it has played this many.
    void SetMatchLimit(int limit) { matchLimit = limit; }
    bool WantsToStop() const { return stopped; }

private:
    // Taps the first shown, interactable button that calls `op`; false when there is none.
    bool TapButton(const std::string& op);
    bool ButtonShown(const std::string& op) const;
    eng::ui::Button* FindShownButton(const std::string& op) const;
    // The shown buttons, gathered at the first question of a poll.
    struct Sight {
        std::vector<eng::ui::Button*> buttons;
    };
    const Sight& Look() const;
    struct Hazards {
        eng::Ref<GameController> match;
        std::vector<eng::Ref<eng::GameObject>> dips, obstacles;
    };
    const Hazards& HazardsOf(GameController& match);
    // Those of the objects that are switched on and not being destroyed.
    const std::vector<const eng::GameObject*>& Shown(const std::vector<eng::Ref<eng::GameObject>>& objects);
    void Steer(eng::ScriptedInput& input);
    // The bot's way of steering (the monkey's is random): -1 left, 1 right, 0 straight on.
    float BotSteering(GameController& match, PlayerCarMovement& car);
    // Where the bot heads for its nearest rival; counts the rivals on the way.
    eng::Vec3 RamGoal(GameController& match, PlayerCarMovement& car, eng::Vec3 centre, int& rivals) const;
    // Starts a break-away when pinned and a straight run when circling one rival untouched.
    void WatchForStalls(const PlayerCarMovement& car, eng::Vec3 pos, int rivals);
    // The goal moved off the dips and obstacles ahead.
    eng::Vec3 AroundHazards(GameController& match, eng::Vec3 pos, eng::Vec3 forward, eng::Vec3 goal);
    void Navigate(eng::ScriptedInput& input);
    // The screens Navigate goes through: the results after a match, the garage, the main menu.
    void OnResults();
    void InGarage();
    void OnMainMenu();
    bool Chance(float p) { return random.Chance(p); }
    void Wait(int frames) { cooldown = frames; }

    eng::Engine& engine;
    Style style;
    eng::Random random;
    eng::ui::WidgetTap tap;
    int cooldown = 30;
    int retries = 0;
    int matchLimit = 1;
    bool stopped = false;
    // Decisions taken once per showing of a screen.
    bool decidedContinue = false;
    bool triedEarnCoins = false;
    bool readResults = false;
    bool leftGameOver = false;
    int garageSteps = 0;
    int pauseFrames = 0;
    int steerHold = 0;
    float steerDirection = 0;
    eng::Vec3 lastPosition{0};
    int stuckCheck = 0;
    int breakAway = 0;
    // Alone with one rival: frames since the two last touched, and frames left of running
    // straight on to break a circle the two drive round each other.
    int duelFramesUntouched = 0;
    int runStraight = 0;
    float lastStartWaiting = 0;
    mutable Sight sight;
    mutable bool sightValid = false;
    mutable std::vector<eng::ui::Canvas*> canvasRoots;
    Hazards hazards;
    std::vector<const eng::GameObject*> shownScratch;
};

// In the window: the bot's pointer over the live input, which still brings the screen size.
class BotInput : public eng::InputSource {
public:
    explicit BotInput(eng::InputSource* l) : live(l) {}
    void Poll(eng::InputState& state) override {
        // The live state is polled apart, so that the bot's own pointer edges are kept.
        if (live) live->Poll(liveState);
        scripted.SetScreenSize(liveState.screenWidth, liveState.screenHeight);
        scripted.Poll(state);
    }
    eng::ScriptedInput scripted;

private:
    eng::InputSource* live;
    eng::InputState liveState;
};

}  // namespace kurvo
