#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/Font.h"

namespace eng {

// Where a glyph's distance field sits in the atlas (pixels) and how it is placed at SDF_SIZE.
struct AtlasGlyph {
    glm::vec2 texMin{0.0f};
    glm::vec2 texMax{0.0f};
    glm::vec2 offset{0.0f};  // bitmap top-left from the pen position on the baseline
    glm::vec2 size{0.0f};    // bitmap size; zero for blank glyphs
};

// One-channel texture of glyph distance fields, filled on demand in shelves. Grows taller when
// full; positions are in pixels, so glyphs placed earlier stay valid.
class GlyphAtlas {
public:
    static constexpr int WIDTH = 1024;
    static constexpr int MAX_HEIGHT = 4096;

    GlyphAtlas();
    const AtlasGlyph& Get(const Font& font, char32_t codepoint);

    int Width() const { return WIDTH; }
    int Height() const { return height; }
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    // Changes whenever pixels change, so a GPU copy knows when to upload again.
    uint64_t Version() const { return version; }
    size_t GlyphCount() const { return glyphs.size(); }

private:
    std::map<std::pair<const Font*, char32_t>, AtlasGlyph> glyphs;
    std::vector<uint8_t> pixels;
    int height = 512;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    uint64_t version = 1;
    bool reportedFull = false;
};

}  // namespace eng
