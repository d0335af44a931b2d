// A hidden window with Mesa's GL through EGL and no display, for tests that draw: no X server.
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/render/Window.h"

namespace test {

// Keeps the GL driver's libraries loaded to the end of the process. The driver keeps some memory
// until it is unloaded, which happens when the last context goes: unloaded before the leak check
// at exit, its blocks would show as leaks of an unnamed module; loaded, they are named, and the
// asan preset's third-party suppressions know them.
inline void KeepGlDriverLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at == std::string::npos) continue;
        const std::string path = line.substr(at);
        if (path.find("/dri/") != std::string::npos || path.find("libEGL_mesa") != std::string::npos ||
            path.find("libglapi") != std::string::npos)
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Null, with the reason in `error`, where no offscreen context can be made (the caller skips).
inline std::unique_ptr<eng::Window> OffscreenWindow(int width, int height, std::string& error) {
    setenv("LP_NUM_THREADS", "2", 0);
    eng::WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.videoDriver = "offscreen";
    auto window = eng::Window::Create(options, error);
    if (window) KeepGlDriverLoaded();
    return window;
}

}  // namespace test
