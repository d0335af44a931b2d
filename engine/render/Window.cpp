#include "engine/render/Window.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <optional>

#include "engine/core/QuietStderr.h"
#include "engine/core/SdlLibrary.h"

namespace eng {

namespace {

// One row is one attempt in Create: the attributes asked of SDL, and the GlApi value the window
// reports if that attempt succeeds.
struct ContextRequest {
    GlApi api;
    int major;
    int minor;
    int profile;
};

// Order is preference: Create stops at the first row that yields a context, so ES is tried only
// after desktop core has failed.
constexpr ContextRequest CONTEXT_REQUESTS[] = {
    {GlApi::DesktopCore, 3, 3, SDL_GL_CONTEXT_PROFILE_CORE},
    {GlApi::Es, 3, 0, SDL_GL_CONTEXT_PROFILE_ES},
};

// Starts SDL's video with a display a player can see; false with the reason when there is none.
bool StartVideo(const WindowOptions& options, std::string& error) {
    if (!options.videoDriver.empty()) Sdl().SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
    // A windowed game should not switch off the desktop compositor.
    Sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Phones hold the game in landscape, either way up (desktop windows ignore the hint).
    Sdl().SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    int started;
    {
        // Probing for a display, the display libraries print complaints of their own (a
        // missing XDG_RUNTIME_DIR); whether one answered is said once, by us.
        QuietStderr quiet;
        started = Sdl().InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        error = std::string("no display could be opened (") + Sdl().GetError() + ")";
        return false;
    }
    // SDL falls back to its invisible drivers when no display answers; a player would see
    // nothing, so only a driver asked for by name may be one of those.
    const char* driver = Sdl().GetCurrentVideoDriver();
    const char* asked = Sdl().getenv("SDL_VIDEODRIVER");
    const bool chosen = !options.videoDriver.empty() || (asked && *asked);
    if (!chosen && driver && (Sdl().strcmp(driver, "offscreen") == 0 || Sdl().strcmp(driver, "dummy") == 0)) {
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display could be opened (no X11, Wayland or KMS display answered)";
        return false;
    }
    return true;
}

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlApi api = GlApi::DesktopCore;
};

// A window with a context of the first kind of CONTEXT_REQUESTS the driver makes; none, with
// each kind's reason in `reasons`, when it makes no kind.
std::optional<GlWindow> MakeGlWindow(const WindowOptions& options, std::string& reasons) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    for (const ContextRequest& req : CONTEXT_REQUESTS) {
        Sdl().GL_ResetAttributes();
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, req.profile);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, req.major);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, req.minor);
        Sdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Sdl().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Sdl().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        Sdl().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        Sdl().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // A window is tied to the pixel format it was made with, so each attempt gets its own.
        SDL_Window* sw = Sdl().CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                            SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!sw) {
            reasons += std::string(reasons.empty() ? "" : "; ") + Sdl().GetError();
            continue;
        }
        SDL_GLContext ctx = Sdl().GL_CreateContext(sw);
        if (!ctx) {
            reasons += std::string(reasons.empty() ? "" : "; ") + Sdl().GetError();
            Sdl().DestroyWindow(sw);
            continue;
        }
        return GlWindow{sw, ctx, req.api};
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error) {
    if (!StartVideo(options, error)) return nullptr;
    std::unique_ptr<Window> w(new Window());
    w->maxFps = options.maxFps;
    std::string reasons;
    const std::optional<GlWindow> made = MakeGlWindow(options, reasons);
    if (!made) {
        error = "no OpenGL 3.3 core or OpenGL ES 3.0 context could be made (" + reasons + ")";
        return nullptr;
    }
    w->window = made->window;
    w->context = made->context;
    w->api = made->api;
    if (!options.vsync || !w->SetVsync(true)) w->SetVsync(false);
    w->lastPresentTicks = Sdl().GetPerformanceCounter();
    return w;
}

Window::~Window() {
    if (context) Sdl().GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (window) Sdl().DestroyWindow(window);
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::RenewContext(std::string& error) {
    // The context attributes are still those the window's context was made with.
    SDL_GLContext fresh = Sdl().GL_CreateContext(window);
    if (!fresh) {
        error = std::string("no new GL context: ") + Sdl().GetError();
        return false;
    }
    Sdl().GL_DeleteContext(static_cast<SDL_GLContext>(context));
    context = fresh;
    Sdl().GL_MakeCurrent(window, fresh);
    return true;
}

glm::ivec2 Window::Size() const {
    glm::ivec2 s{0};
    Sdl().GetWindowSize(window, &s.x, &s.y);
    return s;
}

glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 s{0};
    Sdl().GL_GetDrawableSize(window, &s.x, &s.y);
    return s;
}

float Window::PixelScale() const {
    const glm::ivec2 s = Size();
    // A window of zero width gives 1 instead of dividing by zero. For example, 2560 pixels across
    // 1280 screen units gives 2.
    return s.x > 0 ? static_cast<float>(DrawableSize().x) / static_cast<float>(s.x) : 1.0f;
}

bool Window::IsFullscreen() const {
    return (Sdl().GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Window::SetFullscreen(bool on) {
    if (Sdl().SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        std::fprintf(stderr, "[render] fullscreen switch failed: %s\n", Sdl().GetError());
}

bool Window::SetVsync(bool on) {
    return Sdl().GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void Window::SetKeepAwake(bool on) {
    if (on)
        Sdl().DisableScreenSaver();
    else
        Sdl().EnableScreenSaver();
}

std::string Window::GlDescription() const {
    // Needs the context to be current; glGetString may return null, which is printed as "?".
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(api == GlApi::Es ? "OpenGL ES " : "OpenGL ") + (version ? version : "?") + " on " +
           (renderer ? renderer : "?");
}

void Window::PollEvents(const std::function<void(const SDL_Event&)>& handler) {
    SDL_Event e;
    while (Sdl().PollEvent(&e)) {
        if (e.type == SDL_QUIT) quitRequested = true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) ToggleFullscreen();
        if (handler) handler(e);
    }
}

void Window::Present() {
    Sdl().GL_SwapWindow(window);
    const Uint64 freq = Sdl().GetPerformanceFrequency();
    if (maxFps > 0) {
        const Uint64 period = freq / static_cast<Uint64>(maxFps);
        const Uint64 due = lastPresentTicks + period;
        Uint64 now = Sdl().GetPerformanceCounter();
        // Sleep most of the wait, then spin the last millisecond: SDL_Delay is coarse.
        while (now < due) {
            const Uint64 leftMs = (due - now) * 1000 / freq;
            if (leftMs > 1) Sdl().Delay(static_cast<Uint32>(leftMs - 1));
            now = Sdl().GetPerformanceCounter();
        }
        // After a long stall start afresh instead of rushing to catch up.
        lastPresentTicks = (now - due > period) ? now : due;
    } else {
        lastPresentTicks = Sdl().GetPerformanceCounter();
    }
}

}  // namespace eng
