// SDL as the engine calls it: loaded by the first call that needs it (the window, its input, its
// sound, a game controller), so that a headless run never loads SDL nor the libraries it brings in
// (display and sound servers, their codecs: some sixty, a twentieth of a short run spent loading
// and binding them).
#pragma once
#include <SDL.h>

namespace eng {

// Every SDL function the engine calls outside the web's own files.
// clang-format off
#define ENG_SDL_FUNCTIONS(X) \
    X(AddEventWatch) X(AudioInit) X(AudioQuit) X(CloseAudioDevice) X(CreateWindow) X(DelEventWatch) \
    X(Delay) X(DestroyWindow) X(DisableScreenSaver) X(EnableScreenSaver) X(GL_CreateContext) \
    X(GL_DeleteContext) X(GL_GetDrawableSize) X(GL_MakeCurrent) X(GL_ResetAttributes) \
    X(GL_SetAttribute) X(GL_SetSwapInterval) X(GL_SwapWindow) X(GameControllerClose) \
    X(GameControllerGetAttached) X(GameControllerGetJoystick) X(GameControllerOpen) \
    X(GameControllerRumble) X(GameControllerUpdate) X(GetCurrentAudioDriver) X(GetCurrentVideoDriver) \
    X(GetError) X(GetKeyName) X(GetPerformanceCounter) X(GetPerformanceFrequency) X(GetWindowFlags) \
    X(GetWindowSize) X(InitSubSystem) X(IsGameController) X(JoystickInstanceID) X(NumJoysticks) \
    X(OpenAudioDevice) X(OpenURL) X(PauseAudioDevice) X(PollEvent) X(QuitSubSystem) X(SetHint) \
    X(SetWindowFullscreen) X(StartTextInput) X(StopTextInput) X(WasInit) X(getenv) X(strcmp)
// clang-format on

struct SdlLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names a member, it is no expression
#define ENG_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    ENG_SDL_FUNCTIONS(ENG_SDL_POINTER)
#undef ENG_SDL_POINTER
};

// The functions, loaded on the first call. A process that cannot load SDL says so on stderr and
// ends with status 2 at once, as it did when the library was bound at its start.
const SdlLibrary& Sdl();

}  // namespace eng
