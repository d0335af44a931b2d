// The page around the web build: what the engine tells it and asks of it.
#pragma once
#include <string>

namespace eng {

// Shows `text` to the player on the page, above the game, until tapped away.
void ShowPageNotice(const std::string& text);

// The on-screen keyboard: shown while a text field has focus, for the typed text to reach the game.
void SetPageTextEntry(bool on);

// Holds the screen's wake lock while on (the browser lets it go while the page is hidden, and the
// page takes it again when it is shown, for as long as it stays on).
void SetPageWakeLock(bool on);

// Emits `line` on the browser's console.
void ConsoleLine(const std::string& line);

}  // namespace eng
