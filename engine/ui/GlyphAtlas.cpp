/*
 * Packs glyph distance fields into one texture, rasterizing each pair of font and character on its
 * first request. Get fills shelves from left to right, opens a new shelf below when a row is full,
 * and doubles the height when the shelves run out of room. Copying pixels raises the version.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstdio>

namespace eng {

namespace {
// Empty pixels between glyphs, so that filtering never bleeds one into the next.
constexpr int GAP = 1;
}  // namespace

GlyphAtlas::GlyphAtlas() {
    pixels.assign(static_cast<size_t>(WIDTH) * static_cast<size_t>(height), 0);
}

const AtlasGlyph& GlyphAtlas::Get(const Font& font, char32_t codepoint) {
    const auto key = std::make_pair(&font, codepoint);
    if (const auto it = glyphs.find(key); it != glyphs.end()) return it->second;
    const GlyphBitmap bmp = font.RasterizeSdf(codepoint);
    AtlasGlyph g;
    if (bmp.width > 0 && bmp.height > 0 && bmp.width + GAP <= WIDTH) {
        // A full row is closed: the next shelf starts below its tallest glyph.
        if (shelfX + bmp.width + GAP > WIDTH) {
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        // The width is fixed, so growing only appends zeroed rows and existing pixels keep their
        // place.
        while (shelfY + bmp.height + GAP > height && height < MAX_HEIGHT) {
            height *= 2;
            pixels.resize(static_cast<size_t>(WIDTH) * static_cast<size_t>(height), 0);
        }
        if (shelfY + bmp.height + GAP <= height) {
            for (int y = 0; y < bmp.height; ++y)
                std::copy_n(bmp.pixels.data() + static_cast<size_t>(y * bmp.width), bmp.width,
                            pixels.data() + static_cast<size_t>((shelfY + y) * WIDTH + shelfX));
            g.texMin = {static_cast<float>(shelfX), static_cast<float>(shelfY)};
            g.texMax = g.texMin + glm::vec2(static_cast<float>(bmp.width), static_cast<float>(bmp.height));
            g.offset = {bmp.offsetX, bmp.offsetY};
            g.size = {static_cast<float>(bmp.width), static_cast<float>(bmp.height)};
            shelfX += bmp.width + GAP;
            // A 40x50 glyph moves shelfX by 41 and makes the shelf at least 51 high.
            shelfHeight = std::max(shelfHeight, bmp.height + GAP);
            ++version;
        } else if (!reportedFull) {
            reportedFull = true;
            std::fprintf(stderr, "[ui] glyph atlas is full; further new characters are drawn blank\n");
        }
    }
    // Blank and unplaced glyphs are stored too, with zero size, so they are not rasterized again.
    // Map nodes do not move, so returned references survive later inserts.
    return glyphs.emplace(key, g).first->second;
}

}  // namespace eng
