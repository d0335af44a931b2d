// The web build links SDL into the module: the functions are its own.
#include "engine/core/SdlLibrary.h"

namespace eng {

const SdlLibrary& Sdl() {
    static const SdlLibrary library = [] {
        SdlLibrary sdl;
#define ENG_SDL_BIND(name) sdl.name = &::SDL_##name;
        ENG_SDL_FUNCTIONS(ENG_SDL_BIND)
#undef ENG_SDL_BIND
        return sdl;
    }();
    return library;
}

}  // namespace eng
