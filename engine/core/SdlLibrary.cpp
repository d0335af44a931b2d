/*
 * Opens the SDL 2 shared library at run time and fills the table of function pointers from the
 * header's name list, once per process. If the library or one symbol is missing, the process ends,
 * so Sdl() returns only a full table.
 */
#include "engine/core/SdlLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace eng {

namespace {

constexpr const char* SONAME = "libSDL2-2.0.so.0";

[[noreturn]] void Unavailable(const char* what) {
    std::fprintf(stderr, "SDL 2 (%s) could not be loaded for the window: %s\n", SONAME,
                 what ? what : "not found");
    std::fflush(stderr);
    // Ends at once, without running exit handlers or static destructors.
    _exit(2);
}

SdlLibrary Load() {
    void* handle = dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) Unavailable(dlerror());
    SdlLibrary sdl;
#define ENG_SDL_BIND(name)                                                        \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(handle, "SDL_" #name)); \
    if (!sdl.name) Unavailable("no SDL_" #name);
    ENG_SDL_FUNCTIONS(ENG_SDL_BIND)
#undef ENG_SDL_BIND
    return sdl;
}

}  // namespace

const SdlLibrary& Sdl() {
    static const SdlLibrary library = Load();
    return library;
}

}  // namespace eng
