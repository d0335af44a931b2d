// Draws the engine's interface trees (every active canvas, back to front) with the painter:
// images with their shapes and fills, texts, the pressed look of buttons and the caret of the
// text input being typed into.
#pragma once
#include <glm/vec2.hpp>

namespace eng {

class Engine;
class UiPainter;

void PaintInterface(Engine& engine, UiPainter& painter, glm::ivec2 viewport);

}  // namespace eng
