// The desktop's graphics context: SDL says when the device was reset, and its objects with it.

#include <atomic>

#include "engine/core/SdlLibrary.h"
#include "engine/render/GraphicsContext.h"

namespace eng {

struct GraphicsContextWatch::Impl {
    std::atomic<bool> reset{false};

    // SDL calls a watch as each event is queued, from whichever thread queues it.
    static int Watch(void* self, SDL_Event* event) {
        if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET)
            static_cast<Impl*>(self)->reset = true;
        return 1;
    }
};

GraphicsContextWatch::GraphicsContextWatch() : impl(std::make_unique<Impl>()) {
    Sdl().AddEventWatch(&Impl::Watch, impl.get());
}

GraphicsContextWatch::~GraphicsContextWatch() {
    Sdl().DelEventWatch(&Impl::Watch, impl.get());
}

GraphicsContextWatch::State GraphicsContextWatch::Poll() {
    return impl->reset.exchange(false) ? State::Restored : State::Ready;
}

}  // namespace eng
