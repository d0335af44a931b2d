/*
 * Records a run's input and stored progress as lines of JSON and plays them back frame by frame.
 * The first line is a header with the settings and the progress at the start; each line after it
 * is one frame, holding just what differs from an idle one. While recording, RecordingInput passes
 * the polled state to TapeWriter; for a replay, ReadTape checks the header and the frames and
 * packs them into a Tape, from which TapePlayer feeds a scripted input. Writer and reader carry
 * the step and the screen size from frame to frame by the same rule, so a change to one needs the
 * same change in the other.
 */
#include "app/InputTape.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "app/Flags.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"

#include "engine/core/FileCheck.h"
#include "engine/core/Json.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"

namespace kurvo {

namespace {
constexpr int TOTAL_CARS = GameConstants::TOTAL_GAME_CARS;
// TapeWriter::Open puts this into the header and HeaderProblem compares it, so changing it makes
// tapes recorded before unreadable.
constexpr const char* TAPE_FORMAT = "kurvo-replay";
}  // namespace

// The names used here are read again by RestoreProgress and, for the plain numbers, range-checked
// through PROGRESS_FIELDS. A new stored value has to be added in all three places.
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

// A number that is missing or of another kind is stored as its default, so nothing left over from
// earlier progress shapes the replay. The name and the locks are stored just where they are given.
void RestoreProgress(const nlohmann::json& p) {
    // Whole numbers only: 2.0 or true gives the fallback. The narrowing to int relies on
    // ProgressProblem having checked the range when the tape was read.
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
    // Bounded by both the number of cars and the array's length: a shorter array leaves the
    // remaining cars' locks as they are, and entries beyond the last car are ignored.
    if (auto it = p.find("locks"); it != p.end() && it->is_array())
        for (int car = 0; car < TOTAL_CARS && car < static_cast<int>(it->size()); ++car)
            if ((*it)[static_cast<size_t>(car)].is_number_integer())
                DataStorage::StoreCarLockStatus(car, (*it)[static_cast<size_t>(car)].get<int>());
}

bool TapeWriter::Open(const std::string& path, const nlohmann::json& header, std::string& error) {
    if (!out.Open(path, "replay", error)) return false;
    nlohmann::json h = header;
    h["format"] = TAPE_FORMAT;
    // ReadTape starts from the same header value, so a run with a fixed step needs no "dt" in its
    // frames. Starting from different values would give the first frames a wrong step without any
    // error.
    lastStep = h.value("frameTime", lastStep);
    out.Write(h.dump() + "\n");
    return true;
}

// Writes one line per call, even for an idle frame, because a frame's number is its line's place
// in the file. A pointer held at (100, 50.5) with step and screen unchanged gives
// {"h":1,"x":100,"y":50.5}.
void TapeWriter::Write(const eng::InputState& s, float step) {
    if (!out.IsOpen()) return;
    // Only what differs from an idle frame, to keep long runs small; %.9g gives floats back exactly.
    std::string line = "{";
    // The line already holds its opening brace, so a size above 1 means a field came before and a
    // comma is due.
    auto add = [&](const std::string& field) {
        if (line.size() > 1) line += ",";
        line += field;
    };
    if (s.pointerHeld) add("\"h\":1");
    // The frame of the release has a position but no "h", which is how TapePlayer::Poll knows to
    // lift the pointer at that place.
    if (s.pointerHeld || s.pointerReleased) {
        char xy[64];
        std::snprintf(xy, sizeof xy, "\"x\":%.9g,\"y\":%.9g", s.pointerPosition.x, s.pointerPosition.y);
        add(xy);
    }
    if (s.backPressed) add("\"b\":1");
    // Going through the JSON writer escapes quotes and line breaks; a raw line break in the text
    // would split the frame into two lines.
    if (!s.textEntered.empty()) add("\"t\":" + nlohmann::json(s.textEntered).dump());
    if (s.textEditEnded) add("\"e\":1");
    if (s.backspacePressed) add("\"k\":1");
    // An exact comparison is enough: the reader gets the very same float back and carries it on
    // until the next "dt".
    if (step != lastStep) {
        char dt[32];
        std::snprintf(dt, sizeof dt, "\"dt\":%.9g", step);
        add(dt);
        lastStep = step;
    }
    if (s.screenWidth != lastWidth || s.screenHeight != lastHeight) {
        add("\"sw\":" + std::to_string(s.screenWidth) + ",\"sh\":" + std::to_string(s.screenHeight));
        lastWidth = s.screenWidth;
        lastHeight = s.screenHeight;
    }
    line += "}\n";
    out.Write(line);
}

// The inner source fills the state first, so the tape holds what the game is given. The step is
// the unscaled one, since a replay passes it to engine.Frame as the frame's length.
void RecordingInput::Poll(eng::InputState& state) {
    inner.Poll(state);
    if (writer) writer->Write(state, engine.clock.unscaledDeltaTime);
}

namespace {
// One bit each, so that a run of frames compares all its switches as a single byte.
constexpr uint8_t HELD = 1, BACK = 2, END_EDIT = 4, BACKSPACE = 8;
}  // namespace

// Neighbouring frames with the same switches, position and step share one Run, which stores just
// the number of its first frame. 600 idle frames followed by a press take two runs, starting at 0
// and 600.
void Tape::Append(const TapeFrame& f) {
    const uint8_t switches = static_cast<uint8_t>((f.held ? HELD : 0) | (f.back ? BACK : 0) |
                                                  (f.endEdit ? END_EDIT : 0) | (f.backspace ? BACKSPACE : 0));
    const auto index = static_cast<uint32_t>(count);
    if (!f.text.empty()) {
        textPool += f.text;
        // The second value is where the text ends in the pool; its start is the end of the entry
        // before. "ab" at frame 3 and "c" at frame 7 make the pool "abc" with ends 2 and 3.
        texts.push_back({index, static_cast<uint32_t>(textPool.size()), 0});
    }
    const auto w = static_cast<uint32_t>(f.screenWidth), h = static_cast<uint32_t>(f.screenHeight);
    // Only changes of size are kept; At takes the latest one at or before the frame asked for.
    if (w != lastWidth || h != lastHeight) {
        screens.push_back({index, w, h});
        lastWidth = w;
        lastHeight = h;
    }
    // A frame that typed text ends its run, so that the text stays with its own frame.
    const bool typedBefore = !texts.empty() && texts.back().frame + 1 == index;
    // The test for no runs comes first because back() needs an element. Text at frame 5 starts a
    // run there, and frame 6 starts another even if all else is equal.
    if (runs.empty() || typedBefore || !f.text.empty() || runs.back().switches != switches ||
        runs.back().x != f.x || runs.back().y != f.y || runs.back().step != f.step)
        runs.push_back({index, f.x, f.y, f.step, switches});
    ++count;
}

// Rebuilds one frame by binary search in the three lists, which Append keeps sorted by frame. The
// index must be below FrameCount(): on an empty tape there is no run to step back to.
TapeFrame Tape::At(size_t index) const {
    const auto i = static_cast<uint32_t>(index);
    // upper_bound finds the first run starting after the frame, and the one before it covers the
    // frame. With runs at 0 and 600, frame 599 lands in the first and frame 600 in the second.
    const auto run =
        std::upper_bound(runs.begin(), runs.end(), i, [](uint32_t v, const Run& r) { return v < r.first; }) -
        1;
    TapeFrame f;
    f.held = (run->switches & HELD) != 0;
    f.back = (run->switches & BACK) != 0;
    f.endEdit = (run->switches & END_EDIT) != 0;
    f.backspace = (run->switches & BACKSPACE) != 0;
    f.x = run->x;
    f.y = run->y;
    f.step = run->step;
    const auto byFrame = [](const Change& c, uint32_t v) { return c.frame < v; };
    // Text belongs to a single frame, so the entry must match exactly; unlike the screen size, it
    // does not carry on.
    if (auto t = std::lower_bound(texts.begin(), texts.end(), i, byFrame);
        t != texts.end() && t->frame == i) {
        const uint32_t begin = t == texts.begin() ? 0 : (t - 1)->a;
        f.text = textPool.substr(begin, t->a - begin);
    }
    // With no change at or before this frame, the size stays as TapeFrame sets it.
    if (auto s = std::upper_bound(screens.begin(), screens.end(), i,
                                  [](uint32_t v, const Change& c) { return v < c.frame; });
        s != screens.begin()) {
        f.screenWidth = static_cast<int>((s - 1)->a);
        f.screenHeight = static_cast<int>((s - 1)->b);
    }
    return f;
}

// A header without the entry counts as not from a window; ReadTape refuses one that is not a
// boolean.
bool Tape::FromWindow() const {
    auto it = header.find("window");
    return it != header.end() && it->is_boolean() && it->get<bool>();
}

namespace {

// A switch of a frame: absent, false/true or a whole number (0 is off).
bool ReadSwitch(const nlohmann::json& j, const char* key, bool& out) {
    // An absent key succeeds and leaves the output as the caller set it; the other readers of
    // frame values do the same. 2 counts as on, 1.5 is refused.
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
    // The negated form also refuses NaN, for which each comparison is false. 1e39 fits a double
    // but not a float, and converting it would be undefined.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

// Where the header's progress names each stored value.
struct ProgressField {
    const char* name;
    std::string_view key;
};
// The name and the locks are not here: the name is text without a range, and the locks are an
// array with a storage key for each car, checked separately in ProgressProblem.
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
    // Checked before the conversion to a signed number, which would wrap: 18446744073709551615
    // would become -1 and pass any range that allows -1.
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
    // Entries beyond the last car go unchecked because RestoreProgress never reads them.
    if (auto it = p.find("locks"); it != p.end() && it->is_array())
        for (size_t car = 0; car < it->size() && car < static_cast<size_t>(TOTAL_CARS); ++car)
            if (!StorableNumber((*it)[car], DataStorage::CarLockStatusKey(static_cast<int>(car))))
                return "the replay header's progress.locks[" + std::to_string(car) + "] is out of range";
    return {};
}

// The header's run settings, where given, pass the very checks their flags pass: the runner
// takes them as they stand.
std::string HeaderProblem(const nlohmann::json& h) {
    // The format is checked first, so that some other JSON file is called no replay file instead
    // of being faulted for a missing seed.
    auto format = h.find("format");
    if (format == h.end() || !format->is_string() || format->get<std::string>() != TAPE_FORMAT)
        return "not a replay file (its first line must be the replay header)";
    if (!h.contains("seed")) return "the replay header has no seed";
    struct Setting {
        const char* key;
        const char* flag;
    } settings[] = {{"seed", "--seed"},
                    {"matches", "--matches"},
                    {"frameTime", "--frame-time"},
                    {"adsLatency", "--ads-latency"},
                    {"adsFill", "--ads-fill"},
                    {"adsViewer", "--ads-viewer"}};
    // The header is turned into a command line: {"seed":7,"matches":3} becomes kurvo --seed 7
    // --matches 3. The first word takes the program name's place.
    std::vector<std::string> words = {"kurvo"};
    for (const Setting& s : settings) {
        auto it = h.find(s.key);
        // An empty viewer is the default one.
        if (it == h.end() || (it->is_string() && it->get<std::string>().empty())) continue;
        words.push_back(s.flag);
        // A text goes in as it is, because dump() would put quotes around it.
        words.push_back(it->is_string() ? it->get<std::string>() : it->dump());
    }
    // These pointers reach into the strings of `words`, so they are taken after the last
    // push_back; growing the vector later could leave them dangling.
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& w : words) argv.push_back(w.c_str());
    eng::CommandLine cl = MakeFlags();
    std::string problem;
    if (!cl.Parse(static_cast<int>(argv.size()), argv.data(), problem) || !CheckRunSettings(cl, problem)) {
        // Names the header's key instead of the flag, which the user never typed. The flag must be
        // followed by a space or the end of the message, so that it does not match a longer flag
        // with the same beginning.
        for (const Setting& s : settings)
            if (problem.rfind(s.flag, 0) == 0 &&
                (problem.size() == std::strlen(s.flag) || problem[std::strlen(s.flag)] == ' '))
                return std::string("the replay header's ") + s.key + " is refused: " + problem;
        return "the replay header is refused: " + problem;
    }
    // The flag check cannot see this, as a number was turned into text for it. UseTapeHeader reads
    // adsViewer as a string, and the JSON library throws on any other type.
    for (const char* key : {"adsViewer", "player"})
        if (auto it = h.find(key); it != h.end() && !it->is_string())
            return std::string("the replay header's ") + key + " must be a text";
    if (auto it = h.find("window"); it != h.end() && !it->is_boolean())
        return "the replay header's window must be true or false";
    if (auto it = h.find("progress"); it != h.end()) {
        if (!it->is_object()) return "the replay header's progress must be an object";
        if (std::string problem = ProgressProblem(*it); !problem.empty()) return problem;
    }
    return {};
}

// A screen side of a frame: absent, or a whole number of pixels.
bool ReadSide(const nlohmann::json& j, const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number_integer()) return false;
    // An unsigned number too large for long long turns negative here and is refused with
    // everything else below 1.
    const long long v = it->get<long long>();
    if (v < 1 || v > 65535) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads a file line by line, never holding more than one line of at most `limit` bytes.
class LineReader {
public:
    explicit LineReader(std::FILE* f) : file(f) {}
    // End means nothing was left to read; Failed is a read error, kept apart so that a cut-off
    // read does not pass for a shorter tape.
    enum class Got { Line, End, TooLong, Failed };
    // Bytes from `at` to `filled` are read but not yet handed out and carry over to the next call.
    // A line that crosses the buffer's end is put together over several rounds.
    Got Next(std::string& line, size_t limit) {
        line.clear();
        for (;;) {
            if (at == filled) {
                // A read can bring some bytes and fail as well; those bytes are used first and the
                // error is reported here, before reading on.
                if (std::ferror(file)) return Got::Failed;
                filled = std::fread(buffer, 1, sizeof buffer, file);
                at = 0;
                total += filled;
                // A last line without a line break still counts: "a\nb" gives two lines and then
                // End, and "a\n" gives one line and then End.
                if (filled == 0) return std::ferror(file) ? Got::Failed : line.empty() ? Got::End : Got::Line;
            }
            const char* start = buffer + at;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', filled - at));
            const size_t take = newline ? static_cast<size_t>(newline - start) : filled - at;
            // Tested before appending, so the string never grows past the limit. The rest of the
            // long line stays unread, and the caller has to stop here.
            if (line.size() + take > limit) return Got::TooLong;
            line.append(start, take);
            at += take;
            if (newline) {
                ++at;
                return Got::Line;
            }
        }
    }
    // Counts what was fetched from the file, which can be up to a buffer ahead of the lines handed
    // out.
    uint64_t BytesRead() const { return total; }

private:
    std::FILE* file;
    char buffer[64 * 1024];
    size_t at = 0, filled = 0;
    uint64_t total = 0;
};

// Why a line that was not read whole cannot be a tape's.
std::string ReadProblem(LineReader::Got got) {
    if (got == LineReader::Got::TooLong)
        return "not a line of a replay file (longer than " +
               std::to_string(TapeLimits::MAX_LINE_BYTES / 1024) + " KB)";
    return "cannot read the replay file";
}

// A line as a JSON object; what is wrong with it, empty when it is one.
std::string ParseLine(const std::string& line, nlohmann::json& j) {
    std::string detail;
    // Just the nesting message is passed on to the user; other parser details are dropped for the
    // general wording.
    if (!eng::ParseJson(line, j, detail, TapeLimits::MAX_LINE_DEPTH))
        return detail.rfind("nested", 0) == 0 ? "not a line of a replay file (" + detail + ")"
                                              : "not a line of a replay file";
    if (!j.is_object()) return "not a line of a replay file";
    return {};
}

// A frame's line over the frame before it: the step and the screen size carry on where the line
// leaves them out. False when a value has the wrong type or is out of range.
bool ReadFrame(const nlohmann::json& j, float& step, int& width, int& height, TapeFrame& f) {
    auto text = j.find("t");
    // Starts as the step before, so a line without "dt" keeps it and still goes through the range
    // test.
    float dt = step;
    const bool ok =
        ReadSwitch(j, "h", f.held) && ReadCoordinate(j, "x", f.x) && ReadCoordinate(j, "y", f.y) &&
        ReadSwitch(j, "b", f.back) && ReadSwitch(j, "e", f.endEdit) && ReadSwitch(j, "k", f.backspace) &&
        (text == j.end() || text->is_string()) && ReadCoordinate(j, "dt", dt) && dt >= 0 &&
        dt <= eng::GameClock::MAX_FRAME_TIME && ReadSide(j, "sw", width) && ReadSide(j, "sh", height);
    if (!ok) return false;
    if (text != j.end()) f.text = text->get<std::string>();
    // Carries the step to the following frames. The width and height were already updated by
    // ReadSide, even if a later check failed, so after a false result the caller must not go on
    // with them.
    step = f.step = dt;
    f.screenWidth = width;
    f.screenHeight = height;
    return true;
}

// A file (not a pipe, which has no size beforehand) larger than any recorded run.
bool LargerThanAnyTape(std::FILE* file) {
    struct stat info {};
    // When the size cannot be had or this is not a regular file, the answer is no, and the byte
    // count in ReadTape's loop enforces the limit instead.
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<uint64_t>(info.st_size) > TapeLimits::MAX_FILE_BYTES;
}

}  // namespace

// Returns the whole tape or nothing: the first bad line ends the reading, with the path, the
// line's number and the reason in `error`.
std::optional<Tape> ReadTape(const std::string& path, std::string& error) {
    // A named pipe or a folder given as the replay would hold the run before its first frame.
    std::string why;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(eng::OpenFile(path, "rb", eng::FileUse::Game, why),
                                                         &std::fclose);
    if (!file) {
        error = "cannot read the replay file " + path + ": " + why;
        return std::nullopt;
    }
    const auto fail = [&](long long line, const std::string& what) {
        error = path + ":" + std::to_string(line) + ": " + what;
        return std::nullopt;
    };
    const std::string tooLarge = "the replay file is larger than " +
                                 std::to_string(TapeLimits::MAX_FILE_BYTES / (1024 * 1024)) +
                                 " MB, more than any recorded run";
    if (LargerThanAnyTape(file.get())) return fail(1, tooLarge);
    // The reader holds its 64 KB buffer inside itself, so it is made on the heap and not on the
    // stack.
    auto reader = std::make_unique<LineReader>(file.get());
    Tape tape;
    std::string line;
    long long number = 0;
    // The step and size in force until the header or a frame gives others. All three are carried
    // from line to line.
    float step = 1.0f / 60.0f;
    int width = 1280, height = 720;
    for (;;) {
        const LineReader::Got got = reader->Next(line, TapeLimits::MAX_LINE_BYTES);
        if (got == LineReader::Got::End) break;
        ++number;
        // A pipe has no size to check beforehand.
        if (reader->BytesRead() > TapeLimits::MAX_FILE_BYTES) return fail(number, tooLarge);
        if (got != LineReader::Got::Line) return fail(number, ReadProblem(got));
        TapeFrame f;
        f.step = step;
        f.screenWidth = width;
        f.screenHeight = height;
        // Most frames of a long run are idle.
        if (number > 1 && line == "{}") {
            // Skips the JSON parser; the frame already has the carried step and screen size.
            tape.Append(f);
            continue;
        }
        // Nested past any tape's depth, a line is refused as soon as the parser gets there.
        nlohmann::json j;
        if (std::string problem = ParseLine(line, j); !problem.empty()) return fail(number, problem);
        if (number == 1) {
            if (std::string problem = HeaderProblem(j); !problem.empty()) return fail(number, problem);
            // The counterpart of lastStep in TapeWriter::Open: frames without "dt" run at the
            // header's frame time.
            step = f.step = static_cast<float>(j.value("frameTime", 1.0 / 60.0));
            tape.header = std::move(j);
            continue;
        }
        if (!ReadFrame(j, step, width, height, f))
            return fail(number, "a frame's values have the wrong type or are out of range");
        tape.Append(f);
    }
    // No line at all was read. A file with just a header does get through, as a tape of no frames.
    if (number == 0) {
        error = path + ": empty, not a replay file";
        return std::nullopt;
    }
    return tape;
}

void TapePlayer::Poll(eng::ScriptedInput& input) {
    // Past the last frame the pointer is let go, so that a press held at the end of the tape does
    // not last for ever.
    if (next >= tape.FrameCount()) {
        input.ReleasePointer();
        return;
    }
    // Each poll uses up one frame. NextStep looks at the same frame without moving on, so it has
    // to be asked before the frame is polled, as PlayFrames does.
    const TapeFrame f = tape.At(next++);
    // A release keeps the position the pointer was lifted at.
    if (f.held || f.x != 0 || f.y != 0)
        input.SetPointer(f.held, {f.x, f.y});
    else
        input.ReleasePointer();
    if (f.back) input.PressBack();
    if (!f.text.empty()) input.Type(f.text);
    if (f.endEdit) input.EndTextEdit();
    if (f.backspace) input.PressBackspace();
    input.SetScreenSize(f.screenWidth, f.screenHeight);
}

// Past the end this repeats the last frame's step, and a tape without frames falls back to the
// header's, since At needs a frame that exists.
float TapePlayer::NextStep() const {
    if (tape.FrameCount() == 0) return static_cast<float>(tape.header.value("frameTime", 1.0 / 60.0));
    return tape.At(std::min(next, tape.FrameCount() - 1)).step;
}

}  // namespace kurvo
