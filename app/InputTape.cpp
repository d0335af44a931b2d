#include "app/InputTape.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "game/data/DataStorage.h"

namespace kurvo {

namespace {
constexpr int TOTAL_CARS = 16;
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
    out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = "cannot write the replay file " + path + ": " + std::strerror(errno);
        return false;
    }
    nlohmann::json h = header;
    h["format"] = TAPE_FORMAT;
    const std::string line = h.dump();
    std::fprintf(out, "%s\n", line.c_str());
    return true;
}

void TapeWriter::Write(const eng::InputState& s) {
    if (!out) return;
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
    std::fwrite(line.data(), 1, line.size(), out);
}

TapeWriter::~TapeWriter() {
    if (out) std::fclose(out);
}

std::optional<Tape> ReadTape(const std::string& path, std::string& error) {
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
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (j.is_discarded() || !j.is_object()) {
            error = where + "not a line of a replay file";
            return std::nullopt;
        }
        if (number == 1) {
            if (j.value("format", std::string()) != TAPE_FORMAT || !j.contains("seed") ||
                !j["seed"].is_number_integer()) {
                error = where + "not a replay file (its first line must be the replay header)";
                return std::nullopt;
            }
            tape.header = std::move(j);
            continue;
        }
        TapeFrame f;
        try {
            f.held = j.value("h", 0) != 0;
            f.x = j.value("x", 0.0f);
            f.y = j.value("y", 0.0f);
            f.back = j.value("b", 0) != 0;
            f.text = j.value("t", std::string());
            f.endEdit = j.value("e", 0) != 0;
            f.backspace = j.value("k", 0) != 0;
        } catch (const nlohmann::json::exception&) {
            error = where + "a frame's values have the wrong type";
            return std::nullopt;
        }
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
