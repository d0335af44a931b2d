/*
 * Passes notices, text entry, the wake lock and console lines from C++ to JavaScript. The first
 * three go to hooks on Module, looked up at each call, and do nothing while the page has not set
 * them; console lines need no hook.
 */
#include "engine/core/WebPage.h"

#include <emscripten.h>

namespace eng {

namespace {

EM_JS(void, kurvo_page_notice, (const char* text), {
    var message = UTF8ToString(text);
    if (Module.kurvoNotice) Module.kurvoNotice(message);
});

EM_JS(void, kurvo_page_text_entry, (int on), {
    if (Module.kurvoTextEntry) Module.kurvoTextEntry(on != 0);
});

EM_JS(void, kurvo_page_wake_lock, (int on), {
    if (Module.kurvoWakeLock) Module.kurvoWakeLock(on != 0);
});

EM_JS(void, kurvo_console_line, (const char* text), { console.log(UTF8ToString(text)); });

}  // namespace

void ShowPageNotice(const std::string& text) {
    kurvo_page_notice(text.c_str());
}

void SetPageTextEntry(bool on) {
    kurvo_page_text_entry(on ? 1 : 0);
}

void SetPageWakeLock(bool on) {
    kurvo_page_wake_lock(on ? 1 : 0);
}

void ConsoleLine(const std::string& line) {
    kurvo_console_line(line.c_str());
}

}  // namespace eng
