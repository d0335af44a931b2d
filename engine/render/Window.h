#pragma once
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

union SDL_Event;
struct SDL_Window;

namespace eng {

struct WindowOptions {
    std::string title = "Kurvo";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;
    bool hidden = false;
    bool vsync = true;
    // Frame limiter used on top of (or instead of) vsync; 0 leaves frames unpaced.
    int maxFps = 60;
    // SDL video driver to ask for ("offscreen" draws through EGL with no display); empty: SDL's choice.
    std::string videoDriver;
};

enum class GlApi { DesktopCore, Es };

// An SDL window with a current OpenGL 3.3 core context, or OpenGL ES 3.0 where core is not offered.
class Window {
public:
    // Fails (with a one-line reason in `error`) when no display can be opened or no context made.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size in screen coordinates, and in pixels (larger on high-DPI screens).
    glm::ivec2 Size() const;
    glm::ivec2 DrawableSize() const;
    float PixelScale() const;

    bool IsFullscreen() const;
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
    // Returns whether the driver accepted the swap interval.
    bool SetVsync(bool on);
    void SetMaxFps(int fps) { maxFps = fps; }
    void SetKeepAwake(bool on);

    GlApi Api() const { return api; }
    // "OpenGL 4.5 (Core Profile) Mesa ..." style line for logs.
    std::string GlDescription() const;

    // Handles what belongs to the window itself (close request, F11, size changes) and hands every
    // event on to `handler` when given.
    void PollEvents(const std::function<void(const SDL_Event&)>& handler = {});
    bool QuitRequested() const { return quitRequested; }
    void RequestQuit() { quitRequested = true; }

    // Shows the frame, then sleeps out the rest of the frame period when the limiter is on.
    void Present();

    // Puts a new GL context in place of the current one, which goes with every object in it: what
    // a lost context does to the renderer, for the tests of making the graphics again.
    bool RenewContext(std::string& error);

    // The SDL_Window*, for engine code that talks to SDL directly (input, text entry).
    void* NativeHandle() const { return window; }

private:
    Window() = default;

    ::SDL_Window* window = nullptr;
    void* context = nullptr;
    GlApi api = GlApi::DesktopCore;
    int maxFps = 60;
    bool quitRequested = false;
    unsigned long long lastPresentTicks = 0;
};

}  // namespace eng
