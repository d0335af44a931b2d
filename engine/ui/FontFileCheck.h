#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// The rasteriser reads a font file wherever its offsets point, so every offset it will follow is
// checked here first, against the table it belongs to. These are the limits a file must keep to.
struct FontFileLimits {
    static constexpr size_t MAX_FILE_BYTES = size_t{64} << 20;
    static constexpr int MAX_GLYPH_POINTS = 8192;  // after a compound glyph's parts are added up
    static constexpr int MAX_COMPONENT_DEPTH = 8;
    static constexpr int MAX_COMPONENTS = 256;  // parts of one compound glyph, all levels together
};

// Where the checked file keeps what later reads need.
struct FontFileLayout {
    size_t glyf = 0, glyfLength = 0;
    size_t loca = 0;
    bool longLoca = false;
    int numGlyphs = 0;
    bool kernUsable = false;  // the 'kern' table's pairs lie inside it
    bool gposUsable = false;  // every pair-kerning lookup of 'GPOS' lies inside it
};

// Checks a TrueType file before the rasteriser opens it: its table directory, the tables it reads
// at once (head, hhea, maxp, hmtx, loca, cmap) and the kerning tables. Returns what is wrong, or
// an empty string. Repairs the search fields of a segmented character map in place, since the
// rasteriser's binary search trusts them.
std::string CheckFontFile(std::vector<unsigned char>& bytes, FontFileLayout& layout);

// Whether one glyph's outline, and every part of a compound glyph, lies inside its own bytes and
// keeps to the limits above. Call it before the rasteriser walks the glyph.
bool CheckGlyph(const std::vector<unsigned char>& bytes, const FontFileLayout& layout, int glyph);

}  // namespace eng
