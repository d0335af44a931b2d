// The web build's frame loop: the browser's animation frame calls one frame, and nothing
// blocks. Run hands the loop to the browser and never returns, so main's objects stay alive for
// as long as the page.
//
// The page tells the loop what a phone does to it: every size change of its visual viewport and
// the safe-area insets of a notch (the window takes them before the next frame), and when it is
// hidden or covered (no frames then, so no game time passes) and shown again (a match pauses).
#include <SDL.h>
#include <emscripten.h>

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/WebPage.h"
#include "engine/input/SdlInput.h"
#include "engine/render/WindowedRunner.h"

namespace eng {

namespace {

struct PageState {
    int width = 0, height = 0;  // CSS pixels; 0 until the page has said
    ScreenInsets insets;        // CSS pixels
    bool resized = false;
    bool idle = false;
    bool returned = false;
    const Engine* engine = nullptr;
};

PageState& Page() {
    static PageState page;
    return page;
}

EM_JS(void, kurvo_page_closed, (int status), {
    if (Module.kurvoClosed) Module.kurvoClosed(status);
});

}  // namespace

}  // namespace eng

extern "C" {

// The page's visual viewport in CSS pixels and its safe-area insets, after every size change.
EMSCRIPTEN_KEEPALIVE void kurvo_web_viewport(int width, int height, double top, double right, double bottom,
                                             double left) {
    eng::PageState& page = eng::Page();
    page.width = width;
    page.height = height;
    page.insets = {static_cast<float>(left), static_cast<float>(right), static_cast<float>(top),
                   static_cast<float>(bottom)};
    page.resized = true;
}

// 1 while the page is hidden or covered: the loop stands still until the page resumes it.
EMSCRIPTEN_KEEPALIVE void kurvo_web_idle(int idle) {
    eng::PageState& page = eng::Page();
    if (page.idle && !idle) page.returned = true;
    page.idle = idle != 0;
}

// What the page's tests read: frames run and the game clock.
EMSCRIPTEN_KEEPALIVE double kurvo_web_frames() {
    const eng::Engine* engine = eng::Page().engine;
    return engine ? static_cast<double>(engine->clock.frameCount) : 0.0;
}
EMSCRIPTEN_KEEPALIVE double kurvo_web_game_time() {
    const eng::Engine* engine = eng::Page().engine;
    return engine ? engine->clock.time : 0.0;
}
}

namespace eng {

int WindowedRunner::Run() {
    BeginRun();
    Page().engine = engine;
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* runner = static_cast<WindowedRunner*>(self);
            PageState& page = Page();
            if (page.idle) {
                emscripten_pause_main_loop();
                return;
            }
            if (std::exchange(page.resized, false) && page.width > 0 && page.height > 0) {
                auto* window = static_cast<SDL_Window*>(runner->GetWindow().NativeHandle());
                // SDL sizes the drawing buffer at the page's pixel ratio from the window's size.
                SDL_SetWindowSize(window, page.width, page.height);
                const float ratio = runner->GetWindow().PixelScale();
                const ScreenInsets& css = page.insets;
                runner->Input().SetSafeInsets(
                    {css.left * ratio, css.right * ratio, css.top * ratio, css.bottom * ratio});
            }
            if (std::exchange(page.returned, false)) {
                // The time away is no frame's time: the game goes on from where it stood, and a match
                // from its pause dialog, as phone games do, instead of under a thumb that is not ready.
                // A replay's run is the tape's alone: nothing pauses it but its viewer.
                runner->last = SDL_GetPerformanceCounter();
                if (!runner->options.framesToRun) runner->engine->RequestPause();
            }
            const bool go = runner->Step();
            // The page's text field follows the game's: the phone's keyboard shows while one has focus.
            static bool textEntry = false;
            if (runner->Input().TextEntry() != textEntry) {
                textEntry = !textEntry;
                SetPageTextEntry(textEntry);
            }
            if (!go) {
                emscripten_cancel_main_loop();
                kurvo_page_closed(runner->FinishRun());
            }
        },
        this, 0, 1);
    return 0;
}

}  // namespace eng
