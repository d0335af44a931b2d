#include "engine/ui/TextFit.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/ui/Font.h"

namespace eng {

namespace {
// Widths are linear in the size, so one layout at this size answers for every size.
constexpr float REFERENCE = 100.0f;
// Kept free of the box's edge for the text's outline.
constexpr float MARGIN = 0.98f;
// A line that keeps this share of its size reads better than two bigger lines.
constexpr float KEEP_ONE_LINE = 0.7f;
}  // namespace

FittedText FitText(const Font& font, std::string_view text, glm::vec2 box, float size, float minSize,
                   int maxLines) {
    FittedText out{std::string(text), size, {}};
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> widths;
    font.Layout(text, REFERENCE, glyphs, &widths);
    const float lineHeight = font.LineHeight(REFERENCE);
    const auto sizeFor = [&](float width, size_t lines) {
        float s = size;
        if (width > 0.0f) s = std::min(s, box.x * MARGIN * REFERENCE / width);
        return std::min(s, box.y * REFERENCE / (lineHeight * static_cast<float>(lines)));
    };
    const float widest = widths.empty() ? 0.0f : *std::max_element(widths.begin(), widths.end());
    out.size = sizeFor(widest, std::max<size_t>(widths.size(), 1));
    if (out.size < size * KEEP_ONE_LINE && maxLines >= 2 && widths.size() == 1) {
        // The space that leaves the narrowest widest line; glyphs and code points go in step
        // because a single line has no control characters left out of the layout but these.
        float bestWidth = std::numeric_limits<float>::max();
        size_t bestByte = std::string_view::npos;
        size_t pos = 0, glyph = 0;
        while (pos < text.size()) {
            const size_t at = pos;
            const char32_t cp = NextCodepoint(text, pos);
            if (cp < 0x20) continue;
            if (cp == U' ' && glyph > 0 && glyph + 1 < glyphs.size()) {
                const float first = glyphs[glyph].pen.x;
                const float second = widest - glyphs[glyph + 1].pen.x;
                if (first > 0.0f && second > 0.0f && std::max(first, second) < bestWidth) {
                    bestWidth = std::max(first, second);
                    bestByte = at;
                }
            }
            ++glyph;
        }
        if (bestByte != std::string_view::npos && sizeFor(bestWidth, 2) > out.size) {
            out.size = sizeFor(bestWidth, 2);
            out.text[bestByte] = '\n';
        }
    }
    out.size = std::max(out.size, std::min(minSize, size));
    out.extent = font.Measure(out.text, out.size);
    return out;
}

}  // namespace eng
