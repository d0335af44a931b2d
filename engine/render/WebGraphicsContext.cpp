// The page's graphics context: WebGL's lost and restored events on the game's canvas. The page
// keeps the default of a lost context from happening, so that the browser gives a new one back.
#include <emscripten/html5.h>

#include "engine/render/GraphicsContext.h"

namespace eng {

namespace {
constexpr const char* CANVAS = "#canvas";
}

struct GraphicsContextWatch::Impl {
    bool lost = false;
    bool restored = false;

    static EM_BOOL Lost(int, const void*, void* self) {
        static_cast<Impl*>(self)->lost = true;
        return EM_TRUE;
    }
    static EM_BOOL Restored(int, const void*, void* self) {
        auto* impl = static_cast<Impl*>(self);
        impl->lost = false;
        impl->restored = true;
        return EM_TRUE;
    }
};

GraphicsContextWatch::GraphicsContextWatch() : impl(std::make_unique<Impl>()) {
    emscripten_set_webglcontextlost_callback(CANVAS, impl.get(), EM_TRUE, &Impl::Lost);
    emscripten_set_webglcontextrestored_callback(CANVAS, impl.get(), EM_TRUE, &Impl::Restored);
}

GraphicsContextWatch::~GraphicsContextWatch() {
    emscripten_set_webglcontextlost_callback(CANVAS, nullptr, EM_TRUE, nullptr);
    emscripten_set_webglcontextrestored_callback(CANVAS, nullptr, EM_TRUE, nullptr);
}

GraphicsContextWatch::State GraphicsContextWatch::Poll() {
    if (impl->lost) return State::Lost;
    if (impl->restored) {
        impl->restored = false;
        return State::Restored;
    }
    return State::Ready;
}

}  // namespace eng
