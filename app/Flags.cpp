/*
 * Builds the table of command-line flags and decides whether a parsed command line may run.
 * CheckFlags works in stages: which flags may stand together, then the run settings through
 * CheckRunSettings, then the replay, screenshot and window values, and last the file names. It
 * ends at the first failure, with that one message in the caller's string. The two parsers at the
 * end turn text into values; the checks here call them only for their verdict and drop what was
 * parsed.
 */
#include "app/Flags.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

#include "app/ReplayPlayer.h"

namespace kurvo {

namespace {

// Two names of one file: the same path once `.`, `..` and links are resolved, or (both
// existing) the same file on disk, as a hard link would be.
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    // The overloads that take ec report trouble through it instead of throwing, so a path that
    // cannot be looked up still gets an answer. Both files must exist before equivalent can
    // compare them on disk.
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    // An output often does not exist yet; weakly_canonical still resolves the part of the path
    // that does and tidies the rest. With /home/a as the working folder and no links in the way,
    // out.json and ./x/../out.json both become /home/a/out.json.
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    // With no resolved path, the spellings themselves are all that is left to compare.
    if (ec) return a == b;
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    if (ec) return a == b;
    return pa == pb;
}

// Reads one side of a window size as a whole decimal number. from_chars takes no leading space or
// plus sign and reports an empty text or an overflow as a problem; the test against end refuses
// leftovers, so "720" passes and "720px" does not. A minus sign does parse, which leaves the range
// to the caller.
bool ParseSide(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [at, problem] = std::from_chars(text.data(), end, value);
    return problem == std::errc() && at == end;
}

}  // namespace

// An empty second argument marks a flag that stands alone; otherwise it names the value in the
// help. The defaults and ranges quoted here are only text, so a change to one in the checks below
// must be repeated here by hand.
eng::CommandLine MakeFlags() {
    eng::CommandLine cl;
    cl.Add("--help", "", "print this text and exit");
    cl.Add("--headless", "", "run without a window or audio device");
    cl.Add("--frames", "N", "headless: stop after N frames (default 600)");
    cl.Add("--frame-time", "SECONDS",
           "fixed frame time, 0.0001 to 0.1 (headless default 1/60); in the window every frame then "
           "advances the game by exactly this, whatever the machine's speed");
    cl.Add("--seed", "S",
           "seed of every random draw, 0 to 2^64-1 (headless default 1; the window takes a fresh one)");
    cl.Add("--data-dir", "DIR", "folder for settings and analytics (default $XDG_DATA_HOME/kurvo)");
    cl.Add("--window-size", "WxH", "window: size in screen coordinates (default 1280x720)");
    cl.Add("--fullscreen", "", "window: start fullscreen (F11 toggles)");
    cl.Add("--screenshot", "FILE", "window: write a PNG of the frame at --screenshot-at");
    cl.Add("--screenshot-at", "SECONDS", "window: game-clock time of the screenshot (default 0)");
    cl.Add("--quit-after", "SECONDS", "window: quit after this many seconds");
    cl.Add("--render-test", "", "window: show the renderer's test scene instead of the game");
    cl.Add("--matches", "N",
           "headless with --bot or --monkey: matches to play from Play to Retry (default 1)");
    cl.Add("--bot", "", "a bot plays: headless through the real screens, or in the window");
    cl.Add("--monkey", "", "headless: random presses, back keys, pauses and garage visits");
    cl.Add("--check-invariants", "",
           "headless: after every match check what must hold between matches; status 3 if any fails");
    cl.Add("--trace", "FILE", "write every event of the run as JSON lines");
    cl.Add("--record", "FILE", "write the seed, the flags and every frame's input and step");
    cl.Add("--replay", "FILE", "play a recorded run again, in the window or with --headless");
    cl.Add("--replay-speed", "X",
           "window, with --replay: start at 0.25, 0.5, 1, 2, 4 or 8 times the recorded speed (default 1)");
    cl.Add("--replay-from", "FRAME", "window, with --replay: run the first FRAME frames unseen, then pause");
    cl.Add("--ads-latency", "SECONDS", "time until an ad load answers, 0 to 86400 (default 1)");
    cl.Add("--ads-fill", "RATE", "chance 0..1 that an ad load fills (default 1)");
    cl.Add("--startup-probe", "",
           "print the wall-clock moments the splash and the main menu were first shown (one JSON line on "
           "stderr) and quit");
    cl.Add("--ads-viewer", "WHO",
           "who watches shown videos: watch (to the reward), close (early), click, lost (never ends), player "
           "(default: watch headless, player windowed)");
    return cl;
}

bool CheckRunSettings(const eng::CommandLine& cl, std::string& error) {
    // The chain stops at the first bad value, so error keeps that one's message. For the GetNumber
    // calls the test asks whether there is a value, not whether it is nonzero: an --ads-fill of 0
    // passes.
    if (!cl.GetInteger("--frames", 600, 0, INT_MAX, error) ||
        !cl.GetInteger("--matches", 1, 1, INT_MAX, error) ||
        !cl.GetNumber("--frame-time", 1.0 / 60.0, FlagLimits::MIN_FRAME_TIME, FlagLimits::MAX_FRAME_TIME,
                      error) ||
        !cl.GetUnsigned("--seed", 1, error) ||
        !cl.GetNumber("--ads-latency", 1.0, 0.0, FlagLimits::MAX_ADS_LATENCY, error) ||
        !cl.GetNumber("--ads-fill", 1.0, 0.0, 1.0, error))
        return false;
    eng::AdsSimulator::Viewer viewer{};
    if (cl.Has("--ads-viewer") && !ParseAdsViewer(cl.Get("--ads-viewer"), viewer)) {
        error = "--ads-viewer must be watch, close, click, lost or player";
        return false;
    }
    return true;
}

bool CheckFlags(const eng::CommandLine& cl, std::string& error) {
    // Lets each check refuse in a single return statement: it fills the caller's error and hands
    // back false.
    const auto fail = [&](std::string message) {
        error = std::move(message);
        return false;
    };
    const bool headless = cl.Has("--headless");
    // --bot and --seed are in neither this list nor the next, since runs with and without a window
    // both take them.
    for (const char* flag : {"--matches", "--monkey", "--frames", "--check-invariants"})
        if (!headless && cl.Has(flag)) return fail(std::string(flag) + " needs --headless");
    for (const char* flag : {"--window-size", "--fullscreen", "--screenshot", "--screenshot-at",
                             "--quit-after", "--render-test", "--replay-speed", "--replay-from"})
        if (headless && cl.Has(flag))
            return fail(std::string(flag) + " is for the window; --headless opens none");
    if (cl.Has("--bot") && cl.Has("--monkey")) return fail("--bot and --monkey exclude each other");
    if (cl.Has("--replay") && (cl.Has("--bot") || cl.Has("--monkey") || cl.Has("--record")))
        return fail("--replay plays a recorded run; it takes no --bot, --monkey or --record");

    // Every number flag, within what it is stored in and what it may mean.
    if (!CheckRunSettings(cl, error)) return false;
    // --matches was already held to --headless above, so only a player can still be missing.
    if (cl.Has("--matches") && !cl.Has("--bot") && !cl.Has("--monkey"))
        return fail("--matches counts the matches of --bot or --monkey; without either nobody plays them");
    for (const char* flag : {"--replay-speed", "--replay-from"})
        if (cl.Has(flag) && !cl.Has("--replay")) return fail(std::string(flag) + " needs --replay");
    if (!cl.GetInteger("--replay-from", 0, 0, INT_MAX, error) || !cl.GetNumber("--replay-speed", 1.0, error))
        return false;
    // The line above has already refused text that is no number, so value_or only unwraps the
    // result. Being a number is not enough: 3 parses, yet is not one of the listed speeds.
    if (!ReplayPlayer::KnownSpeed(cl.GetNumber("--replay-speed", 1.0, error).value_or(1.0)))
        return fail("--replay-speed must be 0.25, 0.5, 1, 2, 4 or 8, got '" +
                    eng::CommandLine::Printable(cl.Get("--replay-speed")) + "'");
    constexpr double FOREVER = 1e300;  // any finite time: the clock only compares with it
    if (!cl.GetNumber("--screenshot-at", 0.0, 0.0, FOREVER, error) ||
        !cl.GetNumber("--quit-after", 0.0, 0.0, FOREVER, error))
        return false;
    if (cl.Has("--screenshot-at") && cl.Get("--screenshot").empty())
        return fail("--screenshot-at needs --screenshot FILE");
    int width = 0, height = 0;
    if (cl.Has("--window-size") && !ParseWindowSize(cl.Get("--window-size"), width, height))
        return fail("--window-size wants WIDTHxHEIGHT from 64 to 16384, e.g. 1280x720 (got \"" +
                    eng::CommandLine::Printable(cl.Get("--window-size")) + "\")");
    // An empty name would quietly mean the player's real data folder.
    if (cl.Has("--data-dir") && cl.Get("--data-dir").empty()) return fail("--data-dir needs a folder name");
    for (const char* flag : {"--trace", "--record", "--replay", "--screenshot"})
        if (cl.Has(flag) && cl.Get(flag).empty()) return fail(std::string(flag) + " needs a file name");
    // Two outputs in one file write neither; an output over the replay read would destroy it.
    const char* files[] = {"--trace", "--record", "--replay"};
    // Starting j after i compares each pair once and no file with itself. Names are known to be
    // nonempty by now.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
            if (cl.Has(files[i]) && cl.Has(files[j]) && SameFile(cl.Get(files[i]), cl.Get(files[j])))
                return fail(std::string(files[i]) + " and " + files[j] + " name the same file (" +
                            eng::CommandLine::Printable(cl.Get(files[j])) + ")");
    return true;
}

bool ParseWindowSize(const std::string& text, int& width, int& height) {
    // Splits at the first x of either case: "1280x720" gives "1280" and "720". In "1280x720x2" the
    // second side is "720x2", which ParseSide refuses.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!ParseSide(std::string_view(text).substr(0, x), w) ||
        !ParseSide(std::string_view(text).substr(x + 1), h))
        return false;
    // Negative sides that parsed are caught here too. The caller's width and height are written
    // only after this, so a refused size leaves them as they were.
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

// Only "close" is translated; any other text goes on unchanged, and ParseViewer decides whether it
// is a name.
bool ParseAdsViewer(const std::string& text, eng::AdsSimulator::Viewer& viewer) {
    return eng::AdsSimulator::ParseViewer(text == "close" ? "close-early" : text, viewer);
}

}  // namespace kurvo
