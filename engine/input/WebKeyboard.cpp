// What the page's own text field and history hand to the game: typed text (the phone's
// on-screen keyboard types into the page, not into the canvas), the keys that edit it, and the
// phone's back gesture. Each arrives as the SDL event a desktop keyboard would give, so SdlInput
// reads it the same way.
#include <SDL.h>
#include <emscripten.h>

#include <cstring>
#include <initializer_list>

namespace {

void PushKey(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
}

}  // namespace

extern "C" {

// UTF-8 text typed into the page's text field; split into SDL's text event size on character edges.
EMSCRIPTEN_KEEPALIVE void kurvo_web_text(const char* text) {
    constexpr size_t ROOM = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    size_t length = std::strlen(text);
    while (length > 0) {
        size_t n = length < ROOM ? length : ROOM;
        while (n < length && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        if (n == 0) return;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, text, n);
        SDL_PushEvent(&e);
        text += n;
        length -= n;
    }
}

// 0 backspace, 1 enter, 2 the back key (the phone's back gesture, as the browser reports it).
EMSCRIPTEN_KEEPALIVE void kurvo_web_key(int which) {
    constexpr SDL_Keycode KEYS[] = {SDLK_BACKSPACE, SDLK_RETURN, SDLK_AC_BACK};
    if (which >= 0 && which < 3) PushKey(KEYS[which]);
}
}
