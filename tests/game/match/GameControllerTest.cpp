/*
 * Runs a match controller headless, built from JSON templates written on the fly, and checks its
 * set-up, lobby timeline, rival placement, respawn choice and car list. A test sets the round and
 * level on the game state, builds the controller, starts the match and steps 60 frames to the
 * second, while listeners and a trace sink write what the lobby shows into one time-stamped log.
 * The started flag is static and the event hub and data storage are reached globally, so the
 * fixture hooks into them when built and lets go when destroyed. Round and level are set before
 * the step that reads them.
 */
#include "game/match/GameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/prefs/MemoryStore.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/match/MatchEvents.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"
#include "tests/support/AssetFixture.h"

namespace {

using kurvo::DataCollection;
using kurvo::DataStorage;
using kurvo::GameController;
using kurvo::GameManager;
using kurvo::MatchEvents;

// What the lobby showed, with the game-clock time of each line.
struct ScreenLog {
    struct Line {
        double time;
        std::string text;
    };
    std::vector<Line> lines;
    void Add(std::string text) { lines.push_back({eng::Time().time, std::move(text)}); }
    // Gives the earliest line with exactly this text, or null. The pointer leads into the vector,
    // so a later Add may leave it dangling; the tests look lines up once the run is over.
    const Line* Find(const std::string& text) const {
        for (auto& l : lines)
            if (l.text == text) return &l;
        return nullptr;
    }
};

// A gameplay object with stand-in car templates: each model's rival carries its car index as its
// layer, so a test can tell which model was drawn; markers stand high above the track so that a
// car placed at a marker's height would show.
struct MatchFixture : test::AssetFixture {
    // Must outlive its use by DataStorage: the destructor body detaches it before the members are
    // destroyed.
    eng::MemoryStore store;
    ScreenLog log;
    GameManager* state = nullptr;
    int traceSink = 0;
    int joined = 0, full = 0, go = 0;

    MatchFixture() {
        DataStorage::Use(store);
        for (int i = 0; i < 16; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "Car%02d", i);
            Write(std::string("templates/ai/") + name + ".json",
                  R"({"name": "Rival", "tag": "Enemy", "layer": )" + std::to_string(i) + "}");
            Write(std::string("templates/human/") + name + ".json",
                  R"({"name": "Human", "tag": "Player", "layer": )" + std::to_string(i) + "}");
        }
        state = &scene().CreateObject("GameManager").AddComponent<GameManager>();
        // The panel switcher listens first, as in the game, whose screens exist before any match.
        scene().CreateObject("Screens").AddComponent<kurvo::ScreenController>();
        MatchEvents& events = MatchEvents::Get();
        joined = events.playerJoined.Subscribe([this](int n, int total, const std::string& player) {
            log.Add("join " + std::to_string(n) + "/" + std::to_string(total) + " " + player);
        });
        full = events.lobbyFull.Subscribe([this] { log.Add("Lobby Full!"); });
        go = events.go.Subscribe([this] { log.Add("go"); });
        // Panel switches come from the trace rather than from an event, and land in the same log
        // as the events, so their order against the go can be checked.
        traceSink = eng::Trace::AddSink([this](const nlohmann::json& e) {
            if (e.value("kind", "") != "screen") return;
            const std::string op = e.value("op", "");
            if (op == "ActivateGameInstructionPanel")
                log.Add(std::string("lobby panel ") + (e.value("flag", false) ? "on" : "off"));
            if (op == "ActivateGameHUDPanel")
                log.Add(std::string("hud ") + (e.value("flag", false) ? "on" : "off"));
        });
    }
    // The listeners and the sink capture this, so they have to be gone before the fixture is. The
    // started flag is static and would otherwise carry over into the next test.
    ~MatchFixture() {
        eng::Trace::RemoveSink(traceSink);
        MatchEvents& events = MatchEvents::Get();
        events.playerJoined.Unsubscribe(joined);
        events.lobbyFull.Unsubscribe(full);
        events.go.Unsubscribe(go);
        DataStorage::Detach();
        GameController::gameStarted = false;
    }

    // The gameplay template of a round with the given number of rival markers.
    std::string Gameplay(int rivalMarkers) {
        std::string markers, refs, ai, human;
        for (int k = 0; k < rivalMarkers; ++k) {
            std::string n = "M" + std::to_string(k);
            // Marker k stands at x = 3k - 20, z = k mod 3, turned by 20k degrees: k = 4 gives (-8,
            // 5, 1) and 80 degrees. Each x differs, so an (x, z) pair identifies one marker.
            markers += std::string(k ? "," : "") + R"({"name": ")" + n + R"(", "position": [)" +
                       std::to_string(3 * k - 20) + ", 5, " + std::to_string(k % 3) +
                       R"(], "rotation": [0, )" + std::to_string(20 * k) + ", 0]}";
            refs += std::string(k ? "," : "") + "\"#Markers/" + n + "\"";
        }
        for (int i = 0; i < 16; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "Car%02d", i);
            ai += std::string(i ? "," : "") + "\"@templates/ai/" + name + "\"";
            human += std::string(i ? "," : "") + "\"@templates/human/" + name + "\"";
        }
        // R0 comes before R1 in the respawn options, and the safe place test relies on that order.
        return R"({"name": "GamePlay", "components": [{"type": "GameController",
            "gameAICars": [)" +
               ai + R"(], "gamePlayerCars": [)" + human + R"(],
            "playerCarPosition": "#Start", "aiCarPositionsList": [)" +
               refs + R"(], "carsParent": "#Cars",
            "playerRespawnOptions": ["#R0", "#R1"]}],
          "children": [{"name": "Start", "position": [4, 9, -7], "rotation": [0, 30, 0]},
                       {"name": "R0", "position": [10, 0, 0]}, {"name": "R1", "position": [-10, 0, 0]},
                       {"name": "Markers", "children": [)" +
               markers + R"(]}, {"name": "Cars"}]})";
    }

    GameController& Build(int rivalMarkers) {
        Write("templates/Gameplay.json", Gameplay(rivalMarkers));
        eng::GameObject* root = eng::Instantiate("@templates/Gameplay", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
        EXPECT_NE(root, nullptr);
        Frames(1);  // the controller starts: Init and the human's car
        return *root->GetComponent<GameController>();
    }

    // The human's car shares this parent, hence the filter by tag. The children come in the order
    // they were added, so the last one is the newest rival.
    std::vector<eng::GameObject*> Rivals(GameController& match) {
        std::vector<eng::GameObject*> out;
        for (eng::Transform* t : match.carsParent->GetTransform().Children())
            if (t->Object().CompareTag("Enemy")) out.push_back(&t->Object());
        return out;
    }
};

TEST(GameController, SetUpResetsTheMatchAndPlacesTheHumansCarOnItsMarker) {
    MatchFixture f;
    // Leftovers of an earlier match, set before the controller starts, so that the checks below
    // can tell a reset from a default.
    f.state->SetIsPlayerWin(true);
    f.state->SetLastCollidedPlayerName("Tom");
    GameController::gameStarted = true;
    DataStorage::StorePlayerCarIndex(9);
    GameController& match = f.Build(9);

    EXPECT_EQ(GameController::Instance(), &match);
    EXPECT_FALSE(f.state->IsPlayerWin());
    EXPECT_EQ(f.state->LastCollidedPlayerName(), "");
    EXPECT_FALSE(GameController::gameStarted);
    EXPECT_EQ(f.state->PlayerCarIndex(), 9);
    ASSERT_EQ(match.carsParent->GetTransform().childCount(), 1);
    eng::GameObject& human = match.carsParent->GetTransform().GetChild(0)->Object();
    EXPECT_EQ(human.Layer(), 9);  // the human's version of model 9
    eng::Vec3 at = human.GetTransform().position();
    EXPECT_FLOAT_EQ(at.x, 4);
    // The marker stands at y = 9; only its x, z and rotation are taken over, while the height
    // comes from the table entry for the car's model.
    EXPECT_FLOAT_EQ(at.y, DataCollection::CARS_Y_POSITION[9]);
    EXPECT_FLOAT_EQ(at.z, -7);
    EXPECT_LT(eng::QuatAngle(human.GetTransform().rotation(), eng::Euler(0, 30, 0)), 0.01f);
}

TEST(GameController, LobbyOfRoundZeroFollowsItsTimeline) {
    MatchFixture f;
    f.state->SetCurrentRoundIndex(0);
    f.state->SetCurrentLevelNumber(1);
    GameController& match = f.Build(9);
    const double play = eng::Time().time;
    match.StartGame();

    std::vector<double> created;  // game time of each rival's creation, from Play
    size_t seen = 0;
    // The limit of 240 frames is 4 s, enough for a lobby of 3.3 s, and keeps a lobby that never
    // ends from hanging the test.
    for (int frame = 0; frame < 4 * 60 && !GameController::gameStarted; ++frame) {
        // Counted before the frame is stepped, so the rival created inside StartGame itself is
        // noted at time 0.
        size_t now = f.Rivals(match).size();
        for (; seen < now; ++seen) created.push_back(eng::Time().time - play);
        f.Frames(1);
    }
    // The loop leaves as soon as the match starts, so rivals created in its last frame are picked
    // up here.
    for (size_t now = f.Rivals(match).size(); seen < now; ++seen) created.push_back(eng::Time().time - play);

    // Timed steps can only happen on a frame, so an event may come up to one frame off its nominal
    // time; the small extra absorbs rounding.
    const double frame = 1.0 / 60.0 + 1e-6;
    ASSERT_EQ(created.size(), 9u);
    for (size_t i = 0; i < created.size(); ++i)
        EXPECT_NEAR(created[i], 0.3 * static_cast<double>(i), frame) << i;

    std::vector<std::string> joins;
    // Rival names are random, so each line is cut at the first space after "join ", which is 5
    // characters long: "join 2/10 Tom" becomes "join 2/10".
    for (auto& l : f.log.lines)
        if (l.text.rfind("join", 0) == 0) joins.push_back(l.text.substr(0, l.text.find(' ', 5)));
    // Numbering starts at 2 because the human's car counts as the first of the ten.
    const std::vector<std::string> expected = {"join 2/10", "join 3/10", "join 4/10",
                                               "join 5/10", "join 6/10", "join 7/10",
                                               "join 8/10", "join 9/10", "join 10/10"};
    EXPECT_EQ(joins, expected);
    const ScreenLog::Line* full = f.log.Find("Lobby Full!");
    ASSERT_NE(full, nullptr);
    // Nine rivals 0.3 s apart join from 0 to 2.4 s; the lobby is full one interval after the last,
    // at 9 * 0.3 = 2.7 s, and closes 0.6 s later.
    EXPECT_NEAR(full->time - play, 2.7, frame);
    const ScreenLog::Line* hidden = f.log.Find("lobby panel off");
    ASSERT_NE(hidden, nullptr);
    EXPECT_NEAR(hidden->time - play, 3.3, frame);
    EXPECT_TRUE(GameController::gameStarted);
    // The end of the lobby, in its order.
    size_t at = static_cast<size_t>(hidden - f.log.lines.data());
    ASSERT_GE(f.log.lines.size(), at + 3);
    EXPECT_EQ(f.log.lines[at + 1].text, "hud on");
    // The go is logged last because the screens subscribed before the fixture: they switch both
    // panels, which the sink records, before the fixture's own listener hears the event.
    EXPECT_EQ(f.log.lines[at + 2].text, "go");
}

// A round index outside the table (a fault elsewhere in the game) plays as the first round.
TEST(GameController, LobbyLengthFollowsTheRound) {
    // The lobby lasts 0.3 s for each rival plus 0.6 s: 9 rivals give 3.3 s and 13 give 4.5 s. The
    // two integer limits check the fallback at both ends of the range.
    const struct {
        int round;
        int playsAs;
        double lobby;
    } cases[] = {{0, 0, 3.3}, {1, 1, 3.9},         {2, 2, 4.5},        {-1, 0, 3.3},
                 {3, 0, 3.3}, {INT32_MIN, 0, 3.3}, {INT32_MAX, 0, 3.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.round);
        // The table counts the human's car too, so a round needs one marker fewer than its cars.
        const int cars = DataCollection::ROUNDS_PER_CARS[static_cast<size_t>(c.playsAs)];
        MatchFixture f;
        f.state->SetCurrentRoundIndex(c.round);
        f.state->SetCurrentLevelNumber(1);
        GameController& match = f.Build(cars - 1);
        const double play = eng::Time().time;
        match.StartGame();
        for (int frame = 0; frame < 6 * 60 && !GameController::gameStarted; ++frame) f.Frames(1);
        ASSERT_TRUE(GameController::gameStarted);
        EXPECT_NEAR(eng::Time().time - play, c.lobby, 1.0 / 60.0 + 1e-6);
        ASSERT_EQ(f.Rivals(match).size(), static_cast<size_t>(cars - 1));
        // The newest rival must have been announced with the full count, as in "join 10/10"
        // followed by its name.
        EXPECT_NE(f.log.Find("join " + std::to_string(cars) + "/" + std::to_string(cars) + " " +
                             f.Rivals(match).back()->Name()),
                  nullptr);
    }
}

TEST(GameController, RivalModelsFollowTheLevel) {
    struct Case {
        int level;
        int models;
    };
    // The number of models is the level plus 3, capped at the 16 there are: level 12 gives 15,
    // level 13 gives 16, and level 20 still gives 16.
    const Case cases[] = {{1, 4}, {2, 5}, {6, 9}, {12, 15}, {13, 16}, {20, 16}};
    MatchFixture f;
    GameController& match = f.Build(0);
    for (const Case& c : cases) {
        f.state->SetCurrentLevelNumber(c.level);
        std::set<int> drawn;
        for (int i = 0; i < 2000; ++i) drawn.insert(match.GetLevelRandomAICarIndex());
        // With n distinct values, the lowest 0 and the highest n - 1, no index in between can be
        // missing. The 2000 draws make it very unlikely that a model stays unseen by chance.
        EXPECT_EQ(static_cast<int>(drawn.size()), c.models) << c.level;
        EXPECT_EQ(*drawn.begin(), 0) << c.level;
        EXPECT_EQ(*drawn.rbegin(), c.models - 1) << c.level;
    }
}

TEST(GameController, EachRivalTakesItsOwnMarkerAndItsModelsHeight) {
    MatchFixture f;
    f.state->SetCurrentRoundIndex(2);
    // At this level all 16 models can be drawn, so the rivals' heights are checked over a wide
    // choice.
    f.state->SetCurrentLevelNumber(20);
    GameController& match = f.Build(13);
    // Taken before the start, since the controller empties its marker list as it places rivals.
    // Height is left out because a car gets its model's height, not the marker's.
    std::set<std::pair<float, float>> markers;
    for (auto& m : match.aiCarPositionsList)
        markers.insert({m->GetTransform().position().x, m->GetTransform().position().z});
    match.StartGame();
    f.Frames(5 * 60);

    EXPECT_TRUE(match.aiCarPositionsList.empty());
    std::set<std::pair<float, float>> used;
    for (eng::GameObject* rival : f.Rivals(match)) {
        eng::Vec3 p = rival->GetTransform().position();
        EXPECT_FLOAT_EQ(p.y, DataCollection::CARS_Y_POSITION[static_cast<size_t>(rival->Layer())])
            << rival->Name();
        used.insert({p.x, p.z});
    }
    EXPECT_EQ(used, markers);  // every marker once, none twice
}

TEST(GameController, RivalsTakeNamesFromTheTableAndMayShareOne) {
    MatchFixture f;
    f.state->SetCurrentRoundIndex(2);
    f.state->SetCurrentLevelNumber(1);
    const std::set<std::string_view> table(DataCollection::RANDOM_PLAYER_NAMES.begin(),
                                           DataCollection::RANDOM_PLAYER_NAMES.end());
    bool repeated = false;
    // Whether a name repeats is up to chance, so up to 40 lobbies of 13 rivals are played, ending
    // at the first that shows a repeat.
    for (int lobby = 0; lobby < 40 && !repeated; ++lobby) {
        GameController& match = f.Build(13);
        match.StartGame();
        f.Frames(5 * 60);
        std::set<std::string> names;
        for (eng::GameObject* rival : f.Rivals(match)) {
            EXPECT_TRUE(table.count(rival->Name())) << rival->Name();
            // The insert reports false for a name already in the set. The set is new for each
            // lobby, so only two rivals of the same lobby count as sharing.
            repeated |= !names.insert(rival->Name()).second;
        }
        f.scene().Destroy(match.Object());
        f.Frames(1);
    }
    EXPECT_TRUE(repeated);
}

TEST(GameController, AFrozenClockHoldsTheJoinsAndTheEndOfTheLobby) {
    MatchFixture f;
    f.state->SetCurrentRoundIndex(0);
    GameController& match = f.Build(9);
    match.StartGame();
    f.Frames(40);  // 0.67 s: three rivals
    // Joins fall at 0, 0.3 and 0.6 s; the fourth would be due at 0.9 s.
    ASSERT_EQ(f.Rivals(match).size(), 3u);
    eng::Time().timeScale = 0;  // the quit dialog is open
    f.Frames(10 * 60);
    EXPECT_EQ(f.Rivals(match).size(), 3u);
    EXPECT_FALSE(GameController::gameStarted);
    EXPECT_EQ(f.log.Find("Lobby Full!"), nullptr);
    eng::Time().timeScale = 1;
    // 40 + 120 frames make 2.67 s of game time: past the ninth join at 2.4 s, short of the end at
    // 3.3 s. The 600 frozen frames add nothing.
    f.Frames(2 * 60);
    EXPECT_EQ(f.Rivals(match).size(), 9u);
    EXPECT_FALSE(GameController::gameStarted);  // 2.67 s of game time so far
    f.Frames(60);
    EXPECT_TRUE(GameController::gameStarted);
}

TEST(GameController, WithoutRivalMarkersTheLobbyIsFullAtOnce) {
    MatchFixture f;
    GameController& match = f.Build(0);
    const double play = eng::Time().time;
    match.StartGame();
    // Looked at before any frame has run, so the full lobby must have been announced inside
    // StartGame itself, and as the first line it had no join before it.
    ASSERT_FALSE(f.log.lines.empty());
    EXPECT_EQ(f.log.lines.front().text, "Lobby Full!");
    EXPECT_EQ(f.log.lines.front().time, play);
    f.Frames(4 * 60);
    EXPECT_TRUE(GameController::gameStarted);
    EXPECT_TRUE(f.Rivals(match).empty());
}

TEST(GameController, ASafePlaceIsTheFirstMarkerWithNoCarCloserThanTwo) {
    struct Case {
        const char* what;
        std::vector<eng::Vec3> cars;
        eng::Vec3 expected;
    };
    // The markers are at x = 10 and x = -10, tried in that order. A car at x = 12 is 2.0 from the
    // first and leaves it free; one at 11.99 is 1.99 away and sends the search on to the second.
    const Case cases[] = {
        {"no cars", {}, {10, 0, 0}},
        {"a car exactly 2.0 away does not block", {{12, 0, 0}}, {10, 0, 0}},
        {"one at 1.99 does", {{11.99f, 0, 0}}, {-10, 0, 0}},
        {"every marker taken: the first one anyway", {{10, 1, 0}, {-10, 1, 0}}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        MatchFixture f;
        GameController& match = f.Build(0);
        // Drops whatever the set-up put in the list, so that only the cars of the case count.
        match.gamePlayCarList.clear();
        for (eng::Vec3 at : c.cars) {
            eng::GameObject& car = f.scene().CreateObject("Car");
            car.GetTransform().SetPosition(at);
            match.gamePlayCarList.emplace_back(car);
        }
        // A stale entry is skipped.
        eng::GameObject& gone = f.scene().CreateObject("Gone");
        // Placed right on the first marker, so if this entry were still counted, the cases that
        // expect that marker with no other car near it would get the second one.
        gone.GetTransform().SetPosition({10, 0, 0});
        match.gamePlayCarList.emplace_back(gone);
        f.scene().Destroy(gone);
        f.Frames(1);
        EXPECT_EQ(match.FindSafePlaceForSpawning(), c.expected) << c.what;
    }
}

TEST(GameController, EachNullCheckDropsOneStaleEntry) {
    MatchFixture f;
    GameController& match = f.Build(0);
    match.gamePlayCarList.clear();
    std::vector<eng::GameObject*> cars;
    for (int i = 0; i < 4; ++i) {
        cars.push_back(&f.scene().CreateObject("Car" + std::to_string(i)));
        match.gamePlayCarList.emplace_back(*cars.back());
    }
    f.scene().Destroy(*cars[1]);
    f.scene().Destroy(*cars[3]);
    f.Frames(1);
    // Of entries 0 to 3, cars 1 and 3 are gone. The first call removes only entry 1 and keeps the
    // order, so car 2 moves up to index 1; the second call removes car 3.
    match.CheckForNullCarEntry();
    ASSERT_EQ(match.gamePlayCarList.size(), 3u);
    EXPECT_EQ(match.gamePlayCarList[1].Get(), cars[2]);
    match.CheckForNullCarEntry();
    EXPECT_EQ(match.gamePlayCarList.size(), 2u);
    // With no stale entry left, a further call changes nothing.
    match.CheckForNullCarEntry();
    EXPECT_EQ(match.gamePlayCarList.size(), 2u);
}

}  // namespace
