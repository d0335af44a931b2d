// The match's events as a listener hears them in matches the bot plays through the real screens:
// each one where the run's trace shows what it tells, in the same order, and nowhere else.
#include "game/match/MatchEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/ui/UiSystem.h"
#include "game/data/DataStorage.h"
#include "tests/support/GameFixture.h"

namespace {

using kurvo::MatchEvents;

// One run's trace lines and heard events, interleaved as they happened: trace lines of kind
// "match" and "screen", and what a listener subscribed before the game's own heard.
struct Line {
    bool heard = false;
    std::string name;      // the event heard, or the trace line's event / screen op
    nlohmann::json trace;  // the trace line
};

struct Played {
    std::vector<Line> lines;
    int matchesEnded = 0;  // the trace's outcome lines
};

Played Play(uint64_t seed, int matches) {
    Played run;
    test::GameFixture f;
    eng::ui::UiSystem ui;
    eng::AssetLibrary library;
    f.engine.AddSystem(ui);
    f.engine.random.Seed(seed);
    kurvo::DataStorage::StoreGameFirstRunStatus(0);
    kurvo::Bot bot(f.engine, kurvo::Bot::Style::Bot, seed);
    bot.SetMatchLimit(matches);
    f.input.beforePoll = [&](eng::ScriptedInput& in) { bot.Poll(in); };

    auto hear = [&run](std::string name) { run.lines.push_back({true, std::move(name), {}}); };
    MatchEvents& events = MatchEvents::Get();
    const int ids[] = {
        events.playerJoined.Subscribe([&](int number, int total, const std::string&) {
            hear("joined " + std::to_string(number) + "/" + std::to_string(total));
        }),
        events.lobbyFull.Subscribe([&] { hear("lobbyFull"); }),
        events.go.Subscribe([&] { hear("go"); }),
        events.holeOpening.Subscribe([&] { hear("holeOpening"); }),
        events.rivalOut.Subscribe([&] { hear("rivalOut"); }),
        events.humanOut.Subscribe([&](bool offered) { hear(offered ? "humanOut offered" : "humanOut"); }),
        events.humanWon.Subscribe([&] { hear("humanWon"); }),
    };
    const int sink = eng::Trace::AddSink([&run](const nlohmann::json& e) {
        const std::string kind = e.value("kind", "");
        if (kind == "match") run.lines.push_back({false, e.value("event", ""), e});
        if (kind == "match" && e.value("event", "") == "outcome") ++run.matchesEnded;
        if (kind == "screen") run.lines.push_back({false, e.value("op", ""), e});
    });
    eng::InstallSceneLoader(f.engine);
    f.engine.LoadScene("Game");
    // Far more than the matches take; a run that gets stuck ends the loop.
    for (int i = 0; i < 60 * 60 * 10 && run.matchesEnded < matches; ++i) f.Frames(1);

    eng::Trace::RemoveSink(sink);
    events.playerJoined.Unsubscribe(ids[0]);
    events.lobbyFull.Unsubscribe(ids[1]);
    events.go.Unsubscribe(ids[2]);
    events.holeOpening.Unsubscribe(ids[3]);
    events.rivalOut.Unsubscribe(ids[4]);
    events.humanOut.Unsubscribe(ids[5]);
    events.humanWon.Unsubscribe(ids[6]);
    f.input.beforePoll = nullptr;
    f.engine.RemoveSystem(ui);
    return run;
}

// What the trace line `line` tells a listener, heard at once after it ("" for nothing). `human`
// holds the names of the human's cars so far; `won` whether the human's car has won this match.
struct State {
    std::set<std::string> human;
    bool won = false;
    int joined = 0;
};

std::vector<std::string> Expected(const std::vector<Line>& lines) {
    struct Row {
        const char* traced;
        std::function<std::string(const nlohmann::json&, State&)> heard;
    };
    const Row table[] = {
        // A rival placed in the lobby joins it, numbered after the human's car.
        {"spawn",
         [](const nlohmann::json& e, State& s) -> std::string {
             if (e.value("human", false)) {
                 s.human.insert(e.value("car", ""));
                 s.won = false;
                 s.joined = 0;
                 return "";
             }
             return "joined " + std::to_string(2 + s.joined++) + "/";
         }},
        {"respawn",
         [](const nlohmann::json& e, State& s) -> std::string {
             s.human.insert(e.value("car", ""));
             return "";
         }},
        {"hole", [](const nlohmann::json&, State&) -> std::string { return "holeOpening"; }},
        // A rival the human's car knocked out.
        {"died",
         [](const nlohmann::json& e, State& s) -> std::string {
             const auto by = e.find("by");
             const bool byHuman = by != e.end() && by->is_string() && s.human.count(by->get<std::string>());
             return byHuman && !s.human.count(e.value("car", "")) ? "rivalOut" : "";
         }},
        {"won",
         [](const nlohmann::json&, State& s) -> std::string {
             s.won = true;
             return "humanWon";
         }},
        // The human's car going, unless it goes after its win.
        {"removed",
         [](const nlohmann::json& e, State& s) -> std::string {
             if (!s.human.count(e.value("car", "")) || s.won) return "";
             return e.value("continueOffered", false) ? "humanOut offered" : "humanOut";
         }},
        // The lobby's panel goes at the go; the full lobby was told before it.
        {"ActivateGameInstructionPanel",
         [](const nlohmann::json& e, State&) -> std::string { return e.value("flag", true) ? "" : "go!"; }},
    };
    State state;
    std::vector<std::string> expected;
    for (const Line& l : lines) {
        if (l.heard) continue;
        for (const Row& row : table)
            if (l.name == row.traced)
                if (std::string heard = row.heard(l.trace, state); !heard.empty()) expected.push_back(heard);
    }
    return expected;
}

// The heard events in order, each written as Expected writes it: the lobby's totals left out, and
// the go after the lobby full as the line that shows it.
std::vector<std::string> Heard(const std::vector<Line>& lines) {
    std::vector<std::string> heard;
    for (const Line& l : lines) {
        if (!l.heard || l.name == "lobbyFull") continue;
        heard.push_back(l.name.rfind("joined ", 0) == 0 ? l.name.substr(0, l.name.find('/') + 1)
                        : l.name == "go"                ? "go!"
                                                        : l.name);
    }
    return heard;
}

TEST(MatchEvents, AListenerHearsEachEventWhereTheTraceShowsItInTheSameOrder) {
    constexpr int MATCHES = 3;
    bool sawWin = false, sawOut = false, sawOffer = false;
    // Seeds until the bot's matches have shown both outcomes and a continue offer.
    for (uint64_t seed = 1; seed <= 8 && !(sawWin && sawOut && sawOffer); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Played run = Play(seed, MATCHES);
        ASSERT_EQ(run.matchesEnded, MATCHES) << "the bot's matches did not end";
        EXPECT_EQ(Heard(run.lines), Expected(run.lines));

        // Each heard event comes right after the trace line that shows it (the go right before the
        // lobby panel goes), and the lobby's own events in their order: every join, then full.
        int joined = 0, total = 0;
        bool full = false;
        for (size_t i = 0; i < run.lines.size(); ++i) {
            const Line& l = run.lines[i];
            if (!l.heard) continue;
            const std::string& name = l.name;
            if (name.rfind("joined ", 0) == 0) {
                const int number = std::stoi(name.substr(7));
                total = std::stoi(name.substr(name.find('/') + 1));
                EXPECT_EQ(number, joined ? joined + 1 : 2) << name;
                joined = number;
                full = false;
                continue;
            }
            if (name == "lobbyFull") {
                EXPECT_EQ(joined, total) << "full before every player joined";
                full = true;
                continue;
            }
            if (name == "go") {
                EXPECT_TRUE(full) << "the go before the lobby was full";
                ASSERT_LT(i + 1, run.lines.size());
                EXPECT_EQ(run.lines[i + 1].name, "ActivateGameInstructionPanel");
                joined = 0;
                continue;
            }
            static const std::map<std::string, std::string> tracedBefore = {
                {"holeOpening", "hole"},
                {"rivalOut", "died"},
                {"humanWon", "won"},
                {"humanOut", "removed"},
                {"humanOut offered", "removed"},
            };
            ASSERT_GT(i, 0u);
            EXPECT_EQ(run.lines[i - 1].name, tracedBefore.at(name)) << name << " at line " << i;
            sawWin |= name == "humanWon";
            sawOut |= name == "humanOut";
            sawOffer |= name == "humanOut offered";
        }
    }
    EXPECT_TRUE(sawWin && sawOut && sawOffer) << "no seed up to 8 showed a win, a loss and a continue offer";
}

}  // namespace
