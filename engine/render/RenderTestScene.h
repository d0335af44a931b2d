// A fixed scene that shows every kind of thing the renderer and the interface painter draw:
// lit boxes on a patterned ground, blob shadows, ground ribbons, particles, a see-through
// bubble, a label, and the interface shapes. Used to check a display and the renderer by eye
// and by the window test.
#pragma once

namespace eng {

class Engine;
class RenderSystem;

void BuildRenderTestScene(Engine& engine, RenderSystem& render);

}  // namespace eng
