#include "engine/render/WindowedRunner.h"

#include <cstdio>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SdlLibrary.h"
#include "engine/input/SdlInput.h"
#include "engine/render/AdOverlay.h"
#include "engine/render/Bitmap.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"

namespace eng {

namespace {
// The driver's shader compilers (a software rasteriser compiles a variant whenever a new mix of
// states is first drawn) and loading leave freed scratch memory scattered through the heap,
// which the allocator keeps unless asked. So every few seconds, and after a long frame, what
// is free beyond a few megabytes goes back to the system.
constexpr float LONG_FRAME_SECONDS = 0.1f;
constexpr double FREED_CHECK_SECONDS = 2.0;
[[maybe_unused]] constexpr size_t FREED_KEPT_BYTES = 4u << 20;  // glibc only

// How long a failure stays on the screen when nobody closes it.
constexpr double FAILURE_SECONDS = 30.0;
// How long a start-up notice stays, on the unscaled clock; its last second fades it out.
constexpr double NOTICE_SECONDS = 8.0;

// A message broken into lines of at most about `width` characters, at spaces.
std::string Wrapped(const std::string& text, size_t width) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

// The window's keys, clicks, drags and wheel turns to whoever asked for them in the options, in
// drawable pixels.
void TellOptions(const WindowedRunOptions& options, const Window& window, const SDL_Event& ev) {
    if (options.onKey && ev.type == SDL_KEYDOWN && ev.key.repeat == 0)
        options.onKey(Sdl().GetKeyName(ev.key.keysym.sym));
    if (options.onKeyUp && ev.type == SDL_KEYUP) options.onKeyUp(Sdl().GetKeyName(ev.key.keysym.sym));
    const glm::vec2 scale = glm::vec2(window.DrawableSize()) / glm::max(glm::vec2(window.Size()), 1.0f);
    if (options.onClick && ev.type == SDL_MOUSEBUTTONDOWN && ev.button.button == SDL_BUTTON_LEFT)
        options.onClick(static_cast<float>(ev.button.x) * scale.x, static_cast<float>(ev.button.y) * scale.y);
    if (options.onDrag && ev.type == SDL_MOUSEMOTION && (ev.motion.state & SDL_BUTTON_LMASK) != 0)
        options.onDrag(static_cast<float>(ev.motion.xrel) * scale.x,
                       static_cast<float>(ev.motion.yrel) * scale.y);
    if (options.onWheel && ev.type == SDL_MOUSEWHEEL)
        options.onWheel(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -static_cast<float>(ev.wheel.y)
                                                                     : static_cast<float>(ev.wheel.y));
}

void ReturnFreedMemory() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // Under a millisecond for the game's heap; the free total counts handed-back pages too.
    if (mallinfo2().fordblks > FREED_KEPT_BYTES) malloc_trim(0);
#endif
}
}  // namespace

WindowedRunner::~WindowedRunner() {
    if (engine) {
        if (render) engine->RemoveSystem(*render);
        engine->SetInputSource(nullptr);
    }
    // The renderer's GL objects go before the context that owns them.
    render.reset();
    adOverlay.reset();
    input.reset();
    window.reset();
}

std::unique_ptr<WindowedRunner> WindowedRunner::Create(Engine& engine, const WindowedRunOptions& options,
                                                       std::string& error, Failure& failure) {
    failure = Failure::None;
    std::unique_ptr<WindowedRunner> r(new WindowedRunner());
    r->options = options;
    r->window = Window::Create(options.window, error);
    if (!r->window) {
        failure = Failure::NoDisplay;
        return nullptr;
    }
    r->render = RenderSystem::Create(*r->window, error);
    if (!r->render) {
        failure = Failure::NoRenderer;
        return nullptr;
    }
    r->contextWatch = std::make_unique<GraphicsContextWatch>();
    r->input = std::make_unique<SdlInput>();
    r->window->SetKeepAwake(true);
    r->engine = &engine;
    engine.headless = false;
    engine.SetInputSource(r->input.get());
    if (options.ads) {
        r->adOverlay = std::make_unique<AdOverlay>(*options.ads, *r->input);
        engine.SetInputSource(r->adOverlay.get());
        AdOverlay* overlay = r->adOverlay.get();
        // Above every interface canvas.
        r->render->AddPainter(
            [overlay](Engine& en, UiPainter& p, glm::ivec2 vp) { overlay->Paint(en, p, vp); }, 1000);
    }
    if (!options.notice.empty()) {
        const std::string notice = options.notice;
        // Above the interface and the ad overlay, under an engine failure's screen.
        r->render->AddPainter(
            [notice](Engine& en, UiPainter& p, glm::ivec2 viewport) {
                const double left = NOTICE_SECONDS - en.clock.unscaledTime;
                if (left <= 0) return;
                const float fade = static_cast<float>(left < 1.0 ? left : 1.0);
                const float w = static_cast<float>(viewport.x), s = static_cast<float>(viewport.y) / 720.0f;
                p.FillRect({0, 0, w, 56 * s}, {0.06f, 0.06f, 0.1f, 0.85f * fade});
                PaintTextStyle text;
                text.size = 22 * s;
                text.align = PaintHAlign::Center;
                text.valign = PaintVAlign::Middle;
                text.color = {1.0f, 0.79f, 0.24f, fade};
                p.DrawText(notice, {w * 0.03f, 0, w * 0.94f, 56 * s}, text);
            },
            1500);
    }
    engine.AddSystem(*r->render);
    Log::Engine("render", r->window->GlDescription());
    return r;
}

void WindowedRunner::SetGameInput(InputSource& source) {
    if (adOverlay)
        adOverlay->SetInner(source);
    else
        engine->SetInputSource(&source);
}

void WindowedRunner::BeginRun() {
    screenshotDone = options.screenshotPath.empty();
    screenshotFailed = false;
    frequency = Sdl().GetPerformanceFrequency();
    last = Sdl().GetPerformanceCounter();
    lastFreedCheck = last;
}

bool WindowedRunner::Step() {
    Engine& e = *engine;
    if (!e.Failure().empty()) return StepFailure();
    if (window->QuitRequested() || e.QuitRequested()) return false;
    if (WaitForGraphics()) return true;
    window->PollEvents([this](const SDL_Event& ev) {
        input->HandleEvent(ev);
        TellOptions(options, *window, ev);
    });
    const glm::ivec2 size = window->Size(), pixels = window->DrawableSize();
    input->SetScreen(size.x, size.y, pixels.x, pixels.y);
    const ui::UiSystem* uiSystem = e.FindSystem<ui::UiSystem>();
    input->SetTextEntry(uiSystem && uiSystem->FocusedField());
    if (!RunFrames(MeasureFrameTime())) return false;
    const bool quitting = options.quitAfter >= 0.0 && e.clock.unscaledTime >= options.quitAfter;
    // A dialog that freezes the game clock would keep its time from ever coming: the last
    // frame before quitting is the one that shows the dialog.
    const bool frozenAtQuit = quitting && e.clock.timeScale == 0.0f;
    if (!screenshotDone && (e.clock.time >= options.screenshotAt || frozenAtQuit)) TakeScreenshot(pixels);
    window->Present();
    return !quitting;
}

float WindowedRunner::MeasureFrameTime() {
    const Uint64 freq = frequency;
    const Uint64 now = Sdl().GetPerformanceCounter();
    const float real = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(freq));
    last = now;
    if (real > LONG_FRAME_SECONDS || now - lastFreedCheck > static_cast<Uint64>(FREED_CHECK_SECONDS * freq)) {
        ReturnFreedMemory();
        lastFreedCheck = now;
    }
    return real;
}

bool WindowedRunner::RunFrames(float real) {
    Engine& e = *engine;
    if (!options.framesToRun) {
        e.Frame(options.fixedFrameTime > 0 ? options.fixedFrameTime : real);
        return true;
    }
    const int frames = options.framesToRun();
    if (frames < 0) return false;
    bool drawn = false;
    for (int i = 0; i < frames; ++i) {
        const float step = options.replayStep();
        if (step < 0) break;
        // Frames run on the way to the batch's last are not drawn: nobody would see them.
        e.headless = i + 1 < frames;
        e.Frame(step);
        drawn = !e.headless;
    }
    e.headless = false;
    // Paused, or stopped short: the frame as it stands.
    if (!drawn) render->OnRender(e, e.StepInterpolation());
    return true;
}

void WindowedRunner::TakeScreenshot(glm::ivec2 pixels) {
    screenshotDone = true;
    std::string error;
    const Bitmap shot = render->Renderer().ReadPixels(pixels);
    if (!WritePng(options.screenshotPath, shot, error)) {
        std::fprintf(stderr, "[render] screenshot failed: %s\n", error.c_str());
        screenshotFailed = true;
    } else {
        Log::Device("render", "screenshot written to " + options.screenshotPath);
    }
}

bool WindowedRunner::WaitForGraphics() {
    switch (contextWatch->Poll()) {
        case GraphicsContextWatch::State::Ready:
            return false;
        case GraphicsContextWatch::State::Lost:
            if (!graphicsLost)
                Log::Engine("render", "graphics context lost; the game waits for it to come back");
            graphicsLost = true;
            // The input still follows the fingers, so that none is left held down.
            window->PollEvents([this](const SDL_Event& ev) { input->HandleEvent(ev); });
            last = Sdl().GetPerformanceCounter();
            return true;
        case GraphicsContextWatch::State::Restored: {
            graphicsLost = false;
            std::string error;
            if (!render->RebuildGraphics(true, error)) {
                engine->Fail("the graphics could not be made again: " + error);
                return true;
            }
            Log::Engine("render", "graphics made again after a lost context");
            // A replay's run is the tape's alone: nothing pauses it but its viewer.
            if (!options.framesToRun) engine->RequestPause();
            last = Sdl().GetPerformanceCounter();
            return false;
        }
    }
    return false;
}

void WindowedRunner::ShowFailure() {
    Engine& e = *engine;
    failureShown = true;
    failureShownAt = e.clock.unscaledTime;
    Log::Engine("core", "the game cannot go on: " + e.Failure());
    e.ClearScene();
    const std::string message = Wrapped(e.Failure(), 70);
    render->AddPainter(
        [message](Engine&, UiPainter& p, glm::ivec2 viewport) {
            const float w = static_cast<float>(viewport.x), h = static_cast<float>(viewport.y);
            const float s = h / 720.0f;
            p.FillRect({0, 0, w, h}, {0.06f, 0.06f, 0.1f, 1.0f});
            PaintTextStyle title;
            title.font = p.Fonts().bold.get();
            title.size = 40 * s;
            title.align = PaintHAlign::Center;
            title.color = {1.0f, 0.79f, 0.24f, 1.0f};
            p.DrawText("The game cannot go on", {0, h * 0.18f, w, 60 * s}, title);
            PaintTextStyle body;
            body.size = 22 * s;
            body.align = PaintHAlign::Center;
            p.DrawText(message, {w * 0.06f, h * 0.32f, w * 0.88f, h * 0.5f}, body);
            body.color = {0.7f, 0.74f, 0.85f, 1.0f};
            p.DrawText("Press any key to close", {0, h * 0.86f, w, 40 * s}, body);
        },
        2000);
}

bool WindowedRunner::StepFailure() {
    Engine& e = *engine;
    if (!failureShown) ShowFailure();
    bool dismissed = false;
    window->PollEvents([&](const SDL_Event& ev) {
        if (ev.type == SDL_KEYDOWN || ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_FINGERDOWN)
            dismissed = true;
    });
    if (window->QuitRequested() || dismissed || e.clock.unscaledTime - failureShownAt >= FAILURE_SECONDS)
        return false;
    e.Frame(1.0f / 60.0f);
    if (!screenshotDone) {
        screenshotDone = true;
        std::string error;
        if (WritePng(options.screenshotPath, render->Renderer().ReadPixels(window->DrawableSize()), error))
            Log::Device("render", "screenshot written to " + options.screenshotPath);
    }
    window->Present();
    return !(options.quitAfter >= 0.0 && e.clock.unscaledTime >= options.quitAfter);
}

int WindowedRunner::FinishRun() {
    if (!engine->Failure().empty()) return 2;
    if (!screenshotDone) {
        std::fprintf(stderr, "[render] quit at game time %.2f s before the screenshot time %.2f s\n",
                     engine->clock.time, options.screenshotAt);
        return 1;
    }
    return screenshotFailed ? 1 : 0;
}

}  // namespace eng
