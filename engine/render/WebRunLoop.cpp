// The web build's frame loop: the browser's animation frame calls one frame, and nothing
// blocks. Run hands the loop to the browser and never returns, so main's objects stay alive for
// as long as the page.
#include <emscripten.h>

#include "engine/input/SdlInput.h"
#include "engine/render/WindowedRunner.h"
#include "engine/services/WebPage.h"

namespace eng {

namespace {
EM_JS(void, kurvo_page_closed, (int status), {
    if (Module.kurvoClosed) Module.kurvoClosed(status);
});
}  // namespace

int WindowedRunner::Run() {
    BeginRun();
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* runner = static_cast<WindowedRunner*>(self);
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
