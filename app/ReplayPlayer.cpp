/*
 * Steers the watching of a recorded tape: how many of its frames run per displayed frame, from
 * where the view is drawn, and the bar with its timeline. Wire and Show hook it into the window
 * loop and the renderer. Keys and clicks mostly just set state (paused, seekTo, seekEvent,
 * restartAt), which FramesToRun and NextStep act on when they are next asked. Match events come in
 * through a trace sink and become the marks and the stops of a seek. The tape plays forward only,
 * so going back sets restartAt, on which FramesToRun returns -1 as it does at the tape's end.
 */
#include "app/ReplayPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/InputTape.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiPainter.h"
#include "engine/render/WindowedRunner.h"
#include "engine/ui/Font.h"

namespace kurvo {

namespace {

// Frames one seek may run within one displayed frame; a longer one goes on in the next.
constexpr int SEEK_BATCH = 1 << 20;

// The bar's height at a viewport 720 high; the timeline sits 52 above the bottom.
constexpr float BAR_HEIGHT = 88;

// The match events that get a mark; one not listed here is dropped by the sink and does not stop a
// seek started with N.
constexpr const char* EVENT_KINDS[] = {"died", "shield", "hole", "respawn", "won", "outcome"};

glm::vec4 EventColour(const std::string& what) {
    if (what == "died") return {0.95f, 0.3f, 0.25f, 1};
    if (what == "shield") return {0.35f, 0.7f, 1.0f, 1};
    if (what == "hole") return {1.0f, 0.6f, 0.15f, 1};
    if (what == "respawn") return {0.8f, 0.5f, 1.0f, 1};
    return {0.4f, 0.9f, 0.4f, 1};
}

}  // namespace

// An exact comparison, the float widened to double: a value between two speeds is refused, not
// rounded to the nearer one.
bool ReplayPlayer::KnownSpeed(double speed) {
    return std::any_of(std::begin(SPEEDS), std::end(SPEEDS), [&](float s) { return s == speed; });
}

ReplayPlayer::ReplayPlayer(const Tape& t, TapePlayer& p, Options options) : tape(t), player(p) {
    for (size_t i = 0; i < std::size(SPEEDS); ++i)
        if (SPEEDS[i] == options.speed) speedIndex = i;
    // A start frame is reached by seeking, which ends in Pause: 0 opens the replay paused on its
    // first frame, while a negative value plays from the start.
    if (options.startFrame >= 0) seekTo = std::min<long long>(options.startFrame, tape.FrameCount());
    // Events are kept in the order they arrive. OnKey relies on that: N waits for the list to
    // grow, and B takes the last entry that lies early enough.
    sink = eng::Trace::AddSink([this](const nlohmann::json& e) {
        if (e.value("kind", std::string()) != "match") return;
        const std::string what = e.value("event", std::string());
        if (std::find(std::begin(EVENT_KINDS), std::end(EVENT_KINDS), what) == std::end(EVENT_KINDS)) return;
        events.push_back({e.value("frame", 0LL), e.value("t", 0.0), what});
    });
}

ReplayPlayer::~ReplayPlayer() {
    // The sink captures this, so it must be gone before the object is.
    eng::Trace::RemoveSink(sink);
}

void ReplayPlayer::Wire(eng::WindowedRunOptions& options) {
    // Each frame at its recorded step; the run ends with the tape.
    options.framesToRun = [this] { return FramesToRun(); };
    // These callbacks capture this, so the player has to outlive the run that uses the options.
    options.replayStep = [this] { return NextStep(); };
    options.onKey = [this](const std::string& key) { OnKey(key); };
    options.onKeyUp = [this](const std::string& key) { OnKeyUp(key); };
    options.onClick = [this](float x, float y) { OnClick(x, y); };
    options.onDrag = [this](float dx, float dy) { OnDrag(dx, dy); };
    options.onWheel = [this](float notches) { OnWheel(notches); };
}

void ReplayPlayer::Show(eng::RenderSystem& render) {
    // Before the scene is gathered, so that what is drawn is what the chosen camera sees.
    render.AddExtractor(
        [this](eng::Engine& e, eng::RenderFrame& f, eng::GlRenderer&, float) { View(e, f.camera); }, -100);
    render.AddPainter(
        [this](eng::Engine& e, eng::UiPainter& p, glm::ivec2 viewport) { Paint(e, p, viewport); }, 900);
}

// The index of the frame to be played next, which is also the number played so far. Signed, so
// that it compares with seekTo, where -1 means no seek.
long long ReplayPlayer::Frame() const {
    return static_cast<long long>(player.Next());
}

// Also how a seek ends: both kinds are cleared here, so arriving leaves the replay paused, and
// pausing midway abandons the seek.
void ReplayPlayer::Pause() {
    paused = true;
    seekTo = -1;
    seekEvent = false;
    char line[96];
    std::snprintf(line, sizeof line, "paused at frame %lld of %zu", Frame(), tape.FrameCount());
    eng::Log::Device("replay", line);
}

// The order of the checks matters. A restart or the tape's end comes first, then the seeks, which
// therefore run even while paused, and then the pause with its single step.
int ReplayPlayer::FramesToRun() {
    if (restartAt) return -1;
    const long long left = static_cast<long long>(tape.FrameCount()) - Frame();
    if (left <= 0) return -1;
    if (seekTo >= 0) {
        if (Frame() >= seekTo) {
            Pause();
            return 0;
        }
        // The cap also keeps the count within an int. A seek over 1,500,000 frames gets 1,048,576
        // now and the other 451,424 on the next call.
        return static_cast<int>(std::min<long long>(seekTo - Frame(), SEEK_BATCH));
    }
    if (seekEvent) return static_cast<int>(std::min<long long>(left, SEEK_BATCH));
    // The exchange uses the request up, so one press of Right runs one frame.
    if (paused) return std::exchange(stepOne, false) ? 1 : 0;
    // Fractions of a frame carry over: at a speed of 0.25 the sum reaches 1 on the fourth call,
    // which runs one frame, and at 4 a call runs four.
    owed += Speed();
    const auto frames = static_cast<int>(owed);
    owed -= static_cast<float>(frames);
    return static_cast<int>(std::min<long long>(frames, left));
}

// Stops a batch from within. FramesToRun cannot know at which frame an event will come, so it
// grants a large batch and the list is checked here before the next step is handed out.
float ReplayPlayer::NextStep() {
    if (player.Finished()) return -1;
    // The frame that raised the event sought has run: stop on it.
    if (seekEvent && events.size() > eventsAtSeek) {
        Pause();
        return -1;
    }
    if (seekTo >= 0 && Frame() >= seekTo) {
        Pause();
        return -1;
    }
    return player.NextStep();
}

void ReplayPlayer::OnKey(const std::string& key) {
    lastKey = std::chrono::steady_clock::now();
    // The camera has first claim on a key, so a key it uses must not be given a meaning below.
    if (camera.OnKeyDown(key)) return;
    if (key == "Space") {
        if (paused) {
            paused = false;
        } else {
            Pause();
        }
    } else if (key == "Right" || key == ".") {
        if (!paused) Pause();
        stepOne = true;
    } else if (key == "Up" || key == "=" || key == "+" || key == "Keypad +") {
        speedIndex = std::min(speedIndex + 1, std::size(SPEEDS) - 1);
    } else if (key == "Down" || key == "-" || key == "Keypad -") {
        // The index is unsigned: going below 0 would wrap round to a huge value.
        speedIndex = speedIndex > 0 ? speedIndex - 1 : 0;
    } else if (key == "N") {
        seekEvent = true;
        eventsAtSeek = events.size();
    } else if (key == "B") {
        // The last event before the frame shown; the run starts again to reach it.
        long long target = 0;
        // The last match wins: with events at 40, 90 and 200 and the replay at 150, the target is
        // 90. With none earlier it stays 0, the start.
        for (const Event& e : events)
            if (e.frame < Frame()) target = e.frame;
        restartAt = target;
    } else if (key == "Home") {
        restartAt = 0;
    }
}

void ReplayPlayer::OnKeyUp(const std::string& key) {
    camera.OnKeyUp(key);
}

// Shared by Paint and OnClick, so that clicks land where the line is drawn. Sizes follow the
// height alone: 1280x720 gives x from 16 to 1264 at y 668, and 2560x1440 doubles these.
ReplayPlayer::Line ReplayPlayer::TimelineIn(glm::ivec2 viewport) {
    const float w = static_cast<float>(viewport.x), h = static_cast<float>(viewport.y), s = h / 720.0f;
    return {16 * s, w - 16 * s, h - 52 * s, s};
}

void ReplayPlayer::JumpTo(long long frame) {
    frame = std::clamp<long long>(frame, 0, static_cast<long long>(tape.FrameCount()));
    // Forward, the frames between are run to get there. The current frame itself counts as going
    // back.
    if (frame > Frame())
        seekTo = frame;
    else
        restartAt = frame;  // going back starts the run again
}

// Paint sets shownIn to zero while the bar is hidden, so nothing then counts as on the bar.
bool ReplayPlayer::OnBar(float, float y) const {
    return shownIn.x > 0 && y >= static_cast<float>(shownIn.y) - BAR_HEIGHT * TimelineIn(shownIn).scale;
}

void ReplayPlayer::OnDrag(float dx, float dy) {
    if (dragFromBar) return;
    // A click that shakes by a pixel or two is no drag.
    constexpr float DRAG_START = 6;
    // Moves of 2, 3 and 2 pixels add up to 5 and then 7: the first two are swallowed, and the
    // third pans by its own 2. OnClick resets the sum.
    if (dragged < DRAG_START) {
        dragged += std::abs(dx) + std::abs(dy);
        if (dragged < DRAG_START) return;
    }
    camera.Drag(dx, dy);
}

void ReplayPlayer::OnWheel(float notches) {
    camera.Wheel(notches);
}

void ReplayPlayer::View(eng::Engine& engine, eng::CameraView& view) {
    // Watching time, not game time: the free camera flies while the replay is paused too.
    const auto now = std::chrono::steady_clock::now();
    // The first call has no earlier time to measure from and counts as 0. The cap keeps a slow
    // frame, such as one that ran a long seek, from throwing the camera far: at most 1.2 metres at
    // MOVE_SPEED.
    const float seconds = lastView == std::chrono::steady_clock::time_point{}
                              ? 0.0f
                              : std::min(std::chrono::duration<float>(now - lastView).count(), 0.1f);
    lastView = now;
    camera.Update(seconds);
    camera.Apply(engine, view);
}

void ReplayPlayer::OnClick(float x, float y) {
    lastKey = std::chrono::steady_clock::now();
    dragFromBar = OnBar(x, y);
    dragged = 0;
    // A click while the bar is hidden jumps nowhere, but the time noted above brings the bar up.
    if (shownIn.x <= 0) return;
    const Line line = TimelineIn(shownIn);
    // The band that takes clicks is wider than the line drawn, and reaches 8 units past its ends;
    // JumpTo clamps what falls outside the tape.
    if (std::abs(y - line.y) > 16 * line.scale || x < line.x0 - 8 * line.scale ||
        x > line.x1 + 8 * line.scale)
        return;
    const double total = static_cast<double>(tape.FrameCount());
    const auto xAt = [&](long long frame) {
        return line.x0 + (line.x1 - line.x0) * static_cast<double>(frame) / total;
    };
    // A mark within 6 units takes the click, so that an event can be hit exactly where a pixel
    // spans many frames. Of marks close together, the earliest in the list wins.
    for (const Event& e : events)
        if (std::abs(xAt(e.frame) - x) <= 6 * line.scale) {
            JumpTo(e.frame);
            return;
        }
    // At 1280 wide and 720 high, x = 640 is (640 - 16) / 1248 = 0.5 of the line, so frame 3000 of
    // a 6000-frame tape.
    JumpTo(std::llround((x - line.x0) / (line.x1 - line.x0) * total));
}

void ReplayPlayer::Paint(eng::Engine& engine, eng::UiPainter& p, glm::ivec2 viewport) const {
    constexpr std::chrono::seconds SHOWN_AFTER_KEY{3};
    const bool seeking = seekTo >= 0 || seekEvent;
    if (!paused && !seeking && std::chrono::steady_clock::now() - lastKey > SHOWN_AFTER_KEY) {
        // Tells OnClick and OnBar that there is no bar to hit.
        shownIn = glm::ivec2(0);
        return;
    }
    shownIn = viewport;
    const float w = static_cast<float>(viewport.x), h = static_cast<float>(viewport.y);
    const Line line = TimelineIn(viewport);
    const float s = line.scale;
    const float barH = BAR_HEIGHT * s, top = h - barH;
    p.FillRect({0, top, w, barH}, {0.05f, 0.05f, 0.09f, 0.82f});

    // The timeline: how far the tape has played, and a mark for every event seen so far.
    const float x0 = line.x0, x1 = line.x1, lineY = line.y;
    // An empty tape counts as one frame, so that xAt does not divide by zero.
    const float total = static_cast<float>(std::max<size_t>(tape.FrameCount(), 1));
    const auto xAt = [&](long long frame) { return x0 + (x1 - x0) * static_cast<float>(frame) / total; };
    p.FillRect({x0, lineY - 2 * s, x1 - x0, 4 * s}, {0.3f, 0.3f, 0.36f, 1});
    p.FillRect({x0, lineY - 2 * s, xAt(Frame()) - x0, 4 * s}, {0.95f, 0.95f, 1.0f, 1});
    for (const Event& e : events)
        p.FillRect({xAt(e.frame) - 1.5f * s, lineY - 8 * s, 3 * s, 16 * s}, EventColour(e.what));

    eng::PaintTextStyle text;
    text.size = 20 * s;
    text.valign = eng::PaintVAlign::Middle;
    char state[160];
    const float speed = Speed();
    // Speeds below 1 are shown as a fraction: 0.25 reads "1/4 x". A running seek reads PAUSED, the
    // state it ends in.
    std::snprintf(state, sizeof state, "%s  %s%g x   frame %lld / %zu   %.1f s",
                  paused || seeking ? "PAUSED" : "PLAYING", speed < 1 ? "1/" : "",
                  speed < 1 ? 1 / speed : speed, Frame(), tape.FrameCount(), engine.clock.time);
    text.font = p.Fonts().bold.get();
    // Measured from the bar's top at scale 1, the label takes 4 to 28, the marks 28 to 44 and this
    // row 48 to 84 of the 88, so moving one means checking the others.
    const float row = top + BAR_HEIGHT * s - 40 * s;
    p.DrawText(state, {x0, row, w * 0.5f, 36 * s}, text);
    // Above it, where the view is from.
    text.size = 18 * s;
    text.color = {1.0f, 0.85f, 0.4f, 1};
    p.DrawText(camera.Label(), {x0, top + 4 * s, w * 0.4f, 24 * s}, text);
    text.font = nullptr;
    text.size = 16 * s;
    text.align = eng::PaintHAlign::Right;
    text.color = {0.75f, 0.78f, 0.88f, 1};
    p.DrawText("C camera   0 game's   1-9 a car   W A S D Q E R F / drag / wheel: free camera",
               {w * 0.4f, top + 4 * s, x1 - w * 0.4f, 24 * s}, text);
    p.DrawText(
        "Space pause   Right step   Up/Down speed   N next event   B previous   Home start   click: jump",
        {w * 0.4f, row, x1 - w * 0.4f, 36 * s}, text);
}

}  // namespace kurvo
