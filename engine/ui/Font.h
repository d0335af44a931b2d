#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace eng {

// A glyph as a signed-distance bitmap, made once at a fixed size and drawn at any size.
// Metrics are in pixels at SDF_SIZE; multiply by (size / SDF_SIZE).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    float offsetX = 0.0f;  // from the pen position to the bitmap's left edge
    float offsetY = 0.0f;  // from the baseline to the bitmap's top edge (down is positive)
    std::vector<uint8_t> pixels;
};

class Font;

// One glyph placed by the layout: its top-left corner is `pen` + the glyph's offsets times `scale`.
// `font` is the face that has it (the laid-out font or one of its fallbacks), and `codepoint` is
// U+FFFD where no face has the character.
struct PlacedGlyph {
    char32_t codepoint;
    glm::vec2 pen;  // pen position on the baseline, relative to the text's top-left
    const Font* font = nullptr;
};

// A TrueType face. Measuring and laying out need no graphics context.
class Font {
public:
    static constexpr float SDF_SIZE = 48.0f;
    static constexpr int SDF_PADDING = 8;  // pixels of distance field around each glyph
    static constexpr float SDF_EDGE = 128.0f / 255.0f;
    static constexpr float SDF_UNITS_PER_PIXEL = 16.0f / 255.0f;  // field change per pixel at SDF_SIZE

    // Loads a font file; on failure returns nothing with the reason in `error`.
    static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Height of a line of text drawn at `size` pixels, and the baseline's distance from its top.
    float LineHeight(float size) const;
    float Ascent(float size) const;
    // Width of the widest line and height of all lines ('\n' breaks a line).
    glm::vec2 Measure(std::string_view utf8, float size) const;
    // Glyph positions for `utf8` drawn at `size`, lines left-aligned; appends to `out`, returns the
    // width of each line in `lineWidths` (one entry per line) when given.
    void Layout(std::string_view utf8, float size, std::vector<PlacedGlyph>& out,
                std::vector<float>* lineWidths = nullptr) const;

    GlyphBitmap RasterizeSdf(char32_t codepoint) const;
    const std::string& Path() const { return path; }
    bool HasGlyph(char32_t codepoint) const { return GlyphIndex(codepoint) != 0; }
    // Faces asked in order for characters this one lacks; they must outlive it.
    void SetFallbacks(std::vector<const Font*> faces);

private:
    Font() = default;
    int GlyphIndex(char32_t cp) const;
    // The face and character that draw `cp`: this face, the first fallback that has it, else
    // this face's replacement character.
    std::pair<const Font*, char32_t> Resolve(char32_t cp) const;

    struct Face;
    std::unique_ptr<Face> face;
    std::string path;
    std::vector<const Font*> fallbacks;
    mutable std::unordered_map<char32_t, int> glyphIndex;
    mutable std::unordered_map<char32_t, std::pair<const Font*, char32_t>> resolved;
};

// Decodes one code point from UTF-8 at `pos` and moves `pos` past it; a malformed sequence
// yields U+FFFD and moves past one byte.
char32_t NextCodepoint(std::string_view utf8, size_t& pos);

// Finds a font file by name in the usual system font folders.
std::optional<std::string> FindSystemFont(const std::string& fileName);

// The interface's two faces: DejaVu Sans for body text, DejaVu Sans Bold for headings and buttons,
// and the faces they fall back on for scripts they lack (Droid Sans Fallback: Chinese, Japanese,
// Korean), so that a name typed on a phone shows.
struct FontSet {
    std::unique_ptr<Font> regular;
    std::unique_ptr<Font> bold;
    std::vector<std::unique_ptr<Font>> fallbacks;

    // On failure says which file is missing, where it looked, and the package that provides it.
    // A missing fallback face is only reported on stderr: its characters then show as the
    // replacement glyph.
    static std::optional<FontSet> LoadDefault(std::string& error);
};

}  // namespace eng
