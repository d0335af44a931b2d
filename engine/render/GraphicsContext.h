// Follows the window's graphics context. A browser may take it away (Android drops the contexts
// of background tabs under memory pressure) and give a new one later; SDL reports a reset device
// on the desktop. Every GL object goes with a lost context and has to be made again in the new one.
#pragma once
#include <memory>

namespace eng {

class GraphicsContextWatch {
public:
    enum class State {
        Ready,     // draw as usual
        Lost,      // there is nothing to draw in: frames wait
        Restored,  // once, when a new context is there and every GL object is to be made again
    };

    GraphicsContextWatch();
    ~GraphicsContextWatch();
    GraphicsContextWatch(const GraphicsContextWatch&) = delete;
    GraphicsContextWatch& operator=(const GraphicsContextWatch&) = delete;

    State Poll();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace eng
