// The game in a window: owns the window, the renderer and the live input, and runs the
// engine's frame loop paced by the display until the player or the engine quits.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Window.h"

namespace eng {

class AdOverlay;
class GraphicsContextWatch;
class AdsSimulator;
class Engine;
class RenderSystem;
class InputSource;
class SdlInput;

struct WindowedRunOptions {
    WindowOptions window;
    // Writes a PNG of the first frame drawn at or after this game-clock time; when the game
    // clock stands still at the quit time (a pause or quit dialog is open), of the last frame.
    std::string screenshotPath;
    double screenshotAt = 0.0;
    // Quits after this many seconds of unscaled game-clock time (which goes on while the game is
    // paused, and, like the game clock, takes at most 0.1 s from one slow frame); negative runs
    // until quit.
    double quitAfter = -1.0;
    // When above 0, every frame advances the game by exactly this many seconds instead of the
    // real time it took: a run then plays the same on a fast or a loaded machine (screenshots,
    // tests). Vsync still paces the frames.
    float fixedFrameTime = 0.0f;
    // When given, a shown ad covers the game as a full-screen overlay with a close button.
    AdsSimulator* ads = nullptr;
    // When not empty, shown in a band at the top of the window for the first NOTICE_SECONDS of
    // the run: what the player must know before playing (this session's progress is not saved).
    std::string notice;
    // A replay's player, when given: each displayed frame runs framesToRun() frames of the game
    // (none while paused, several when fast; a negative count ends the run), each advancing the
    // game by the step replayStep() gives instead of the measured or fixed one (a negative step
    // ends the batch early). Only the batch's last frame is drawn.
    std::function<int()> framesToRun;
    std::function<float()> replayStep;
    // Every key pressed, by its SDL name ("Space", "Right", "N"), for the replay's player.
    std::function<void(const std::string& key)> onKey;
    // Every key let go, by the same names.
    std::function<void(const std::string& key)> onKeyUp;
    // Every press of the left mouse button, in drawable pixels from the top-left corner.
    std::function<void(float x, float y)> onClick;
    // The mouse moved by (dx, dy) drawable pixels while its left button was held.
    std::function<void(float dx, float dy)> onDrag;
    // The mouse wheel turned by this many notches (up: positive).
    std::function<void(float notches)> onWheel;
};

class WindowedRunner {
public:
    enum class Failure { None, NoDisplay, NoRenderer };

    // Opens the window and the renderer and plugs them and the live input into `engine`.
    // On failure says why in one line and which kind of failure it was.
    static std::unique_ptr<WindowedRunner> Create(Engine& engine, const WindowedRunOptions& options,
                                                  std::string& error, Failure& failure);
    ~WindowedRunner();
    WindowedRunner(const WindowedRunner&) = delete;
    WindowedRunner& operator=(const WindowedRunner&) = delete;

    // Runs frames until quit; returns the process exit status (non-zero when the screenshot
    // could not be written or was never reached, 2 after the engine failed). On the web the browser's
    // animation frame calls each frame and Run never returns: the page lives on after main.
    int Run();

    // The game plays from `source` (a replayed tape, a recorder around the live input) instead of
    // the live input; the ad overlay, when there is one, stays above it.
    void SetGameInput(InputSource& source);

    Window& GetWindow() { return *window; }
    RenderSystem& Render() { return *render; }
    SdlInput& Input() { return *input; }

private:
    WindowedRunner() = default;

    // The frame loop's three parts, shared by the back ends of Run (WindowedRunLoop, WebRunLoop).
    void BeginRun();
    // One frame; false once the player, the engine or --quit-after ends the run.
    bool Step();
    // Seconds since the last frame by the performance counter; returns freed memory now and then.
    float MeasureFrameTime();
    // The engine's frames for this step: one of `real` seconds (or the fixed frame time), or the
    // batch a replay asks for; false when the replay has ended the run.
    bool RunFrames(float real);
    void TakeScreenshot(glm::ivec2 pixels);
    int FinishRun();
    // After the engine failed: its message on a plain screen (and on stderr) until the player
    // closes the window, presses a key or taps, or FAILURE_SECONDS pass; FinishRun then gives 2.
    bool StepFailure();
    // While the graphics context is lost no frame runs, so the game clock waits; once it is back,
    // every GL object is made again and a match resumes in its pause dialog. False: a frame may run.
    bool WaitForGraphics();
    void ShowFailure();

    Engine* engine = nullptr;
    WindowedRunOptions options;
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<SdlInput> input;
    std::unique_ptr<AdOverlay> adOverlay;
    std::unique_ptr<GraphicsContextWatch> contextWatch;

    bool screenshotDone = false;
    bool screenshotFailed = false;
    unsigned long long frequency = 1;
    unsigned long long last = 0;
    unsigned long long lastFreedCheck = 0;
    bool graphicsLost = false;
    bool failureShown = false;
    double failureShownAt = 0;
};

}  // namespace eng
