#pragma once
#include <cstdint>
#include <functional>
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

    // Loads a font file; on failure returns nothing with the reason in `error`. A file that
    // breaks the checks of FontFileCheck.h is refused, never read past its end.
    static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
    // The same for a file already in memory; `name` says where it came from.
    static std::unique_ptr<Font> FromBytes(std::vector<unsigned char> bytes, const std::string& name,
                                           std::string& error);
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
    // Faces asked in order for characters this one lacks, then the faces loaded on demand; they
    // must outlive it.
    void SetFallbacks(std::vector<const Font*> faces, class FallbackFaces* onDemand = nullptr);
    // Draws this face's glyphs with an em as large as `reference`'s, for a face that stands in
    // for another's missing characters.
    void MatchEmTo(const Font& reference);
    // Counts the faces that have arrived on demand, so that a measured text can tell it is stale.
    static uint64_t Generation();

private:
    Font() = default;
    int GlyphIndex(char32_t cp) const;
    float GlyphScale(float size) const;  // font units to pixels for glyphs laid out at `size`
    // The face and character that draw `cp`: this face, the first fallback that has it, else
    // this face's replacement character.
    std::pair<const Font*, char32_t> Resolve(char32_t cp) const;

    struct Face;
    std::unique_ptr<Face> face;
    std::string path;
    std::vector<const Font*> fallbacks;
    FallbackFaces* onDemand = nullptr;
    float emMatch = 1.0f;
    mutable std::unordered_map<char32_t, int> glyphIndex;
    mutable std::unordered_map<char32_t, std::pair<const Font*, char32_t>> resolved;
};

// Decodes one code point from UTF-8 at `pos` and moves `pos` past it; a malformed sequence
// yields U+FFFD and moves past one byte.
char32_t NextCodepoint(std::string_view utf8, size_t& pos);

// Every file of that name in the font folders, in the order they are looked in: the player's own
// ($XDG_DATA_HOME/fonts, ~/.local/share/fonts) before the system's.
std::vector<std::string> FindSystemFonts(const std::string& fileName);

// Loads the first of FindSystemFonts(fileName) that is a usable font, with one line on stderr for
// each broken file it passes over. On failure `error` names the file and where it looked.
std::unique_ptr<Font> LoadFirstUsableFont(const std::string& fileName, std::string& error);

// A face for scripts the interface faces lack, loaded only when a character of its ranges is
// first laid out.
struct FallbackFaceInfo {
    const char* file;
    const char* script;   // for the one line said when it cannot be had
    const char* package;  // the desktop's Debian package that provides it
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

// Gets a fallback face's file: the desktop reads it from the font folders at once; the page
// fetches it beside itself and answers on a later frame. `done` gets the face, or nothing and the
// one line that says why, fitting the platform. Defined by the platform's FontFiles file.
void RequestFallbackFace(const FallbackFaceInfo& info,
                         std::function<void(std::unique_ptr<Font> face, const std::string& why)> done);

// The fallback faces in order, each loaded the first time it is needed.
class FallbackFaces {
public:
    // Each face is drawn at the em size of `sizeReference`, which must outlive this.
    FallbackFaces(std::vector<FallbackFaceInfo> table, const Font& sizeReference);
    // The face that draws `cp`, or nothing; `pending` is set while the face that would is on its way.
    const Font* Find(char32_t cp, bool& pending);
    const std::vector<std::unique_ptr<Font>>& Loaded() const { return loaded; }

private:
    enum class State { NotAsked, Pending, Here, Missing };
    struct Entry {
        FallbackFaceInfo info;
        State state = State::NotAsked;
        const Font* face = nullptr;
    };
    void Arrived(Entry& e, std::unique_ptr<Font> face, const std::string& why);

    std::vector<Entry> entries;
    std::vector<std::unique_ptr<Font>> loaded;
    const Font* reference;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // a late answer finds it gone
};

// The fallback faces of the interface, in the order they are asked: Chinese and Japanese,
// Korean, Devanagari, emoji.
std::vector<FallbackFaceInfo> DefaultFallbackFaces();

// The interface's two faces: DejaVu Sans for body text, DejaVu Sans Bold for headings and buttons,
// and the faces they fall back on for scripts they lack, so that a name typed on a phone shows.
struct FontSet {
    std::unique_ptr<Font> regular;
    std::unique_ptr<Font> bold;
    std::unique_ptr<FallbackFaces> fallbacks;

    // On failure says which file is missing, where it looked, and the package that provides it.
    // The fallback faces are loaded later, when a character needs one; one that cannot be had is
    // reported then in one line, and its characters show as the replacement glyph.
    static std::optional<FontSet> LoadDefault(std::string& error);
};

}  // namespace eng
