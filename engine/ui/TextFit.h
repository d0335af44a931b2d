// Shrinking a text, and breaking it onto a second line, until it fits a box.
#pragma once
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace eng {

class Font;

struct FittedText {
    std::string text;  // the text as drawn: the content, with '\n' where it was broken
    float size = 0.0f;
    glm::vec2 extent{0.0f};  // width of the widest line and height of all lines at `size`
};

// The largest size up to `size` at which `text` fits `box` on one line; when that is below 70 % of
// `size` and `maxLines` allows, two lines broken at a space if they can be drawn larger. Never
// below `minSize`, so a text that does
// not fit even there overflows (and a layout test can tell). Text that already holds line breaks
// is only shrunk. All lengths in one unit (pixels or canvas units).
FittedText FitText(const Font& font, std::string_view text, glm::vec2 box, float size, float minSize,
                   int maxLines);

}  // namespace eng
