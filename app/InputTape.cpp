#include "app/InputTape.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

#include "engine/core/FileCheck.h"
#include "engine/core/Json.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"

namespace kurvo {

namespace {
constexpr int TOTAL_CARS = GameConstants::TOTAL_GAME_CARS;
constexpr const char* TAPE_FORMAT = "kurvo-replay";
}  // namespace

nlohmann::json CaptureProgress() {
    nlohmann::json p;
    p["carIndex"] = DataStorage::RetrievePlayerCarIndex();
    p["colorIndex"] = DataStorage::RetrievePlayerCarColorIndex();
    p["name"] = DataStorage::RetrieveHumanPlayerName();
    p["coins"] = DataStorage::RetrieveEarnedCoins();
    p["won"] = DataStorage::RetrieveTotalGameWon();
    p["round"] = DataStorage::RetrieveCurrentRoundIndex();
    p["level"] = DataStorage::RetrieveCurrentLevelNumber();
    p["sounds"] = DataStorage::RetrieveEnableSounds();
    p["music"] = DataStorage::RetrieveEnableMusic();
    p["vibrate"] = DataStorage::RetrieveEnableVibrate();
    p["firstRun"] = DataStorage::RetrieveGameFirstRunStatus();
    nlohmann::json locks = nlohmann::json::array();
    for (int car = 0; car < TOTAL_CARS; ++car) locks.push_back(DataStorage::RetrieveCarLockStatus(car));
    p["locks"] = locks;
    return p;
}

void RestoreProgress(const nlohmann::json& p) {
    auto num = [&](const char* key, int fallback) {
        auto it = p.find(key);
        return it != p.end() && it->is_number_integer() ? it->get<int>() : fallback;
    };
    DataStorage::StorePlayerCarIndex(num("carIndex", 0));
    DataStorage::StorePlayerCarColorIndex(num("colorIndex", -1));
    if (auto it = p.find("name"); it != p.end() && it->is_string())
        DataStorage::StoreHumanPlayerName(it->get<std::string>());
    DataStorage::StoreEarnedCoins(num("coins", 0));
    DataStorage::StoreTotalGameWon(num("won", 0));
    DataStorage::StoreCurrentRoundIndex(num("round", 0));
    DataStorage::StoreCurrentLevelNumber(num("level", 1));
    DataStorage::StoreEnableSounds(num("sounds", 1));
    DataStorage::StoreEnableMusic(num("music", 1));
    DataStorage::StoreEnableVibrate(num("vibrate", 1));
    DataStorage::StoreGameFirstRunStatus(num("firstRun", 1));
    if (auto it = p.find("locks"); it != p.end() && it->is_array())
        for (int car = 0; car < TOTAL_CARS && car < static_cast<int>(it->size()); ++car)
            if ((*it)[static_cast<size_t>(car)].is_number_integer())
                DataStorage::StoreCarLockStatus(car, (*it)[static_cast<size_t>(car)].get<int>());
}

bool TapeWriter::Open(const std::string& path, const nlohmann::json& header, std::string& error) {
    if (!out.Open(path, "replay", error)) return false;
    nlohmann::json h = header;
    h["format"] = TAPE_FORMAT;
    out.Write(h.dump() + "\n");
    return true;
}

void TapeWriter::Write(const eng::InputState& s) {
    if (!out.IsOpen()) return;
    // Only what differs from an idle frame, to keep long runs small; %.9g gives floats back exactly.
    std::string line = "{";
    auto add = [&](const std::string& field) {
        if (line.size() > 1) line += ",";
        line += field;
    };
    if (s.pointerHeld) add("\"h\":1");
    if (s.pointerHeld || s.pointerReleased) {
        char xy[64];
        std::snprintf(xy, sizeof xy, "\"x\":%.9g,\"y\":%.9g", s.pointerPosition.x, s.pointerPosition.y);
        add(xy);
    }
    if (s.backPressed) add("\"b\":1");
    if (!s.textEntered.empty()) add("\"t\":" + nlohmann::json(s.textEntered).dump());
    if (s.textEditEnded) add("\"e\":1");
    if (s.backspacePressed) add("\"k\":1");
    line += "}\n";
    out.Write(line);
}

namespace {

// A switch of a frame: absent, false/true or a whole number (0 is off).
bool ReadSwitch(const nlohmann::json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (it->is_boolean())
        out = it->get<bool>();
    else if (it->is_number_integer())
        out = it->get<long long>() != 0;
    else
        return false;
    return true;
}

// A coordinate: absent, or a number a float can hold.
bool ReadCoordinate(const nlohmann::json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) return false;
    const double v = it->get<double>();
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

// Where the header's progress names each stored value.
struct ProgressField {
    const char* name;
    std::string_view key;
};
constexpr ProgressField PROGRESS_FIELDS[] = {
    {"carIndex", GameConstants::PLAYERPREF_PLAYER_CAR_INDEX},
    {"colorIndex", GameConstants::PLAYERPREF_PLAYER_CAR_COLOR_INDEX},
    {"coins", GameConstants::PLAYERPREF_EARNED_COINS},
    {"won", GameConstants::PLAYERPREF_TOTAL_GAME_WON},
    {"round", GameConstants::PLAYERPREF_CURRENT_ROUND_INDEX},
    {"level", GameConstants::PLAYERPREF_CURRENT_LEVEL_NUMBER},
    {"sounds", GameConstants::PLAYERPREF_ENABLE_SOUNDS},
    {"music", GameConstants::PLAYERPREF_ENABLE_MUSIC},
    {"vibrate", GameConstants::PLAYERPREF_ENABLE_VIBRATE},
    {"firstRun", GameConstants::PLAYERPREF_GAME_FIRST_RUN},
};

// A whole number the game could have stored under the key. Other kinds of value are left to
// RestoreProgress, which reads them as the default.
bool StorableNumber(const nlohmann::json& v, std::string_view key) {
    if (!v.is_number_integer()) return true;
    if (v.is_number_unsigned() && v.get<unsigned long long>() > std::numeric_limits<int32_t>::max())
        return false;
    return DataStorage::InRange(key, v.get<long long>());
}

// A recorded run only ever starts from progress the game can hold; anything else was written
// by hand and would not play the run it claims to be.
std::string ProgressProblem(const nlohmann::json& p) {
    for (const ProgressField& f : PROGRESS_FIELDS)
        if (auto it = p.find(f.name); it != p.end() && !StorableNumber(*it, f.key))
            return std::string("the replay header's progress.") + f.name + " is out of range (" + it->dump() +
                   ")";
    if (auto it = p.find("locks"); it != p.end() && it->is_array())
        for (size_t car = 0; car < it->size() && car < static_cast<size_t>(TOTAL_CARS); ++car)
            if (!StorableNumber((*it)[car], DataStorage::CarLockStatusKey(static_cast<int>(car))))
                return "the replay header's progress.locks[" + std::to_string(car) + "] is out of range";
    return {};
}

// The header's run settings, where given, must be values the command line would accept: the
// runner takes them as they stand.
std::string HeaderProblem(const nlohmann::json& h) {
    auto format = h.find("format");
    if (format == h.end() || !format->is_string() || format->get<std::string>() != TAPE_FORMAT)
        return "not a replay file (its first line must be the replay header)";
    auto seed = h.find("seed");
    if (seed == h.end() || !seed->is_number_integer()) return "the replay header has no whole-number seed";
    auto number = [&](const char* key, double low, double high, bool whole) {
        auto it = h.find(key);
        if (it == h.end()) return true;
        if (whole ? !it->is_number_integer() : !it->is_number()) return false;
        const double v = it->get<double>();
        return v >= low && v <= high;
    };
    if (!number("matches", 1, 1e9, true)) return "the replay header's matches must be a whole number from 1";
    if (!number("frameTime", 1e-6, 0.1, false)) return "the replay header's frameTime must be in (0, 0.1]";
    if (!number("adsLatency", 0, 1e9, false)) return "the replay header's adsLatency must be 0 or more";
    if (!number("adsFill", 0, 1, false)) return "the replay header's adsFill must be between 0 and 1";
    for (const char* key : {"adsViewer", "player"})
        if (auto it = h.find(key); it != h.end() && !it->is_string())
            return std::string("the replay header's ") + key + " must be a text";
    if (auto it = h.find("progress"); it != h.end()) {
        if (!it->is_object()) return "the replay header's progress must be an object";
        if (std::string problem = ProgressProblem(*it); !problem.empty()) return problem;
    }
    return {};
}

}  // namespace

std::optional<Tape> ReadTape(const std::string& path, std::string& error) {
    // A named pipe or a folder given as the replay would hold the run before its first frame.
    if (std::string refused = eng::NotAFile(path, eng::FileUse::Game); !refused.empty()) {
        error = "cannot read the replay file " + path + ": " + refused;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the replay file " + path;
        return std::nullopt;
    }
    Tape tape;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        nlohmann::json j;
        std::string detail;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (!eng::ParseJson(line, j, detail) || !j.is_object()) {
            error = where + "not a line of a replay file";
            return std::nullopt;
        }
        if (number == 1) {
            if (std::string problem = HeaderProblem(j); !problem.empty()) {
                error = where + problem;
                return std::nullopt;
            }
            tape.header = std::move(j);
            continue;
        }
        TapeFrame f;
        auto text = j.find("t");
        const bool ok = ReadSwitch(j, "h", f.held) && ReadCoordinate(j, "x", f.x) &&
                        ReadCoordinate(j, "y", f.y) && ReadSwitch(j, "b", f.back) &&
                        ReadSwitch(j, "e", f.endEdit) && ReadSwitch(j, "k", f.backspace) &&
                        (text == j.end() || text->is_string());
        if (!ok) {
            error = where + "a frame's values have the wrong type or are out of range";
            return std::nullopt;
        }
        if (text != j.end()) f.text = text->get<std::string>();
        tape.frames.push_back(std::move(f));
    }
    if (number == 0) {
        error = path + ": empty, not a replay file";
        return std::nullopt;
    }
    return tape;
}

void TapePlayer::Poll(eng::ScriptedInput& input) {
    if (next >= tape.frames.size()) {
        input.ReleasePointer();
        return;
    }
    const TapeFrame& f = tape.frames[next++];
    // A release keeps the position the pointer was lifted at.
    if (f.held || f.x != 0 || f.y != 0)
        input.SetPointer(f.held, {f.x, f.y});
    else
        input.ReleasePointer();
    if (f.back) input.PressBack();
    if (!f.text.empty()) input.Type(f.text);
    if (f.endEdit) input.EndTextEdit();
    if (f.backspace) input.PressBackspace();
}

}  // namespace kurvo
