/*
 * Loads TrueType faces through stb_truetype, lays out UTF-8 text with them and turns single glyphs
 * into distance bitmaps. Layout decodes one character at a time, and Resolve picks the face that
 * draws it: the font itself, its fixed fallbacks, then FallbackFaces, which requests a file the
 * first time a character of its ranges turns up. Until that file arrives the replacement is drawn,
 * and the shared generation counter rises on arrival so that text measured earlier can be measured
 * again. Const methods fill the glyph caches, so calls on one font must not overlap between
 * threads.
 */
#include "engine/ui/Font.h"

#include "engine/core/Log.h"
#include "engine/ui/FontFileCheck.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace eng {

struct Font::Face {
    // The stb info keeps a pointer into these bytes, so they live beside it and must not be
    // resized once the font is open.
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    FontFileLayout layout;
    int ascent = 0, descent = 0, lineGap = 0;
};

namespace {
uint64_t& GenerationCounter() {
    static uint64_t generation = 0;
    return generation;
}
}  // namespace

// Defined here because Face is incomplete in the header, and its unique_ptr needs the whole type
// to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        error = "cannot open font " + path;
        return nullptr;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > FontFileLimits::MAX_FILE_BYTES) {
        error = "font " + path + " is unusable: larger than 64 MiB";
        return nullptr;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read font " + path;
        return nullptr;
    }
    return FromBytes(std::move(bytes), path, error);
}

std::unique_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes, const std::string& name,
                                      std::string& error) {
    auto face = std::make_unique<Face>();
    // Moved into place before the check, because the check may rewrite a few bytes and stb must
    // see the same buffer.
    face->bytes = std::move(bytes);
    if (std::string why = CheckFontFile(face->bytes, face->layout); !why.empty()) {
        error = "font " + name + " is unusable: " + why;
        return nullptr;
    }
    if (!stbtt_InitFont(&face->info, face->bytes.data(), 0)) {
        error = "font " + name + " is unusable: its tables do not open";
        return nullptr;
    }
    // Kerning the checks could not vouch for is left out rather than read.
    if (!face->layout.gposUsable) face->info.gpos = 0;
    if (!face->layout.kernUsable) face->info.kern = 0;
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    std::unique_ptr<Font> font(new Font());
    font->face = std::move(face);
    font->path = name;
    return font;
}

float Font::GlyphScale(float size) const {
    return stbtt_ScaleForPixelHeight(&face->info, size) * emMatch;
}

void Font::MatchEmTo(const Font& reference) {
    // Faces spread their line height over the em square differently; a glyph's size is its em's.
    const auto emPerHeight = [](const stbtt_fontinfo& info) {
        return stbtt_ScaleForPixelHeight(&info, 1.0f) / stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    };
    // Suppose the reference has an em of 1000 units and a height of 1250 (0.8), and this face 1000
    // and 1000 (1.0). emMatch is then 0.8, and at size 20 both ems come out 16 pixels high. The
    // reference's own emMatch is not counted.
    emMatch = emPerHeight(reference.face->info) / emPerHeight(face->info);
}

uint64_t Font::Generation() {
    return GenerationCounter();
}

float Font::LineHeight(float size) const {
    const float scale = stbtt_ScaleForPixelHeight(&face->info, size);
    // Descent is normally negative, so subtracting it adds: 800, -200 and a gap of 90 make 1090
    // units, which at size 20 (scale 0.02) is 21.8 pixels.
    return static_cast<float>(face->ascent - face->descent + face->lineGap) * scale;
}

float Font::Ascent(float size) const {
    return static_cast<float>(face->ascent) * stbtt_ScaleForPixelHeight(&face->info, size);
}

int Font::GlyphIndex(char32_t cp) const {
    // The entry starts as 0, which means missing, and a failed lookup is kept too, so the outline
    // check runs once per character.
    auto [it, added] = glyphIndex.try_emplace(cp, 0);
    if (added) {
        // A character map may name a glyph the file does not have, or one whose outline is broken.
        const int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
        const bool usable =
            index > 0 && index < face->layout.numGlyphs && CheckGlyph(face->bytes, face->layout, index);
        it->second = usable ? index : 0;
    }
    return it->second;
}

void Font::SetFallbacks(std::vector<const Font*> faces, FallbackFaces* faceOnDemand) {
    fallbacks = std::move(faces);
    onDemand = faceOnDemand;
    // Earlier answers may point at faces no longer in the list. The glyph index cache depends on
    // this file alone and stays.
    resolved.clear();
}

std::pair<const Font*, char32_t> Font::Resolve(char32_t cp) const {
    if (GlyphIndex(cp) != 0) return {this, cp};
    if (const auto it = resolved.find(cp); it != resolved.end()) return it->second;
    constexpr char32_t REPLACEMENT = 0xFFFD;
    // Without a replacement character, this face's missing-glyph box is drawn.
    const std::pair<const Font*, char32_t> replacement{this, GlyphIndex(REPLACEMENT) != 0 ? REPLACEMENT : cp};
    // Asks each fallback for its own glyph and not through its Resolve, so faces that name each
    // other cannot loop.
    const auto has = [cp](const Font* f) { return f && f->GlyphIndex(cp) != 0; };
    if (const auto f = std::find_if(fallbacks.begin(), fallbacks.end(), has); f != fallbacks.end())
        return resolved[cp] = {*f, cp};
    bool pending = false;
    if (const Font* f = onDemand ? onDemand->Find(cp, pending) : nullptr) return resolved[cp] = {f, cp};
    if (pending) return replacement;  // asked again once the face is here
    // No face has it and none is on its way, so the answer is kept until SetFallbacks clears it.
    return resolved[cp] = replacement;
}

namespace {
// Characters that only steer how their neighbours join or show (joiners, direction marks,
// variation selectors after an emoji): they have no glyph of their own to draw.
bool IsInvisible(char32_t cp) {
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
           (cp >= 0xE0100 && cp <= 0xE01EF);
}
}  // namespace

void Font::Layout(std::string_view utf8, float size, std::vector<PlacedGlyph>& out,
                  std::vector<float>* lineWidths) const {
    const float scale = stbtt_ScaleForPixelHeight(&face->info, size);
    const float lineHeight = LineHeight(size);
    glm::vec2 pen{0.0f, Ascent(size)};
    int prevGlyph = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = NextCodepoint(utf8, pos);
        if (cp == U'\n') {
            // Each newline closes a line and the end of the text closes the last, so "a\n" has two
            // widths and an empty text has one, of 0.
            if (lineWidths) lineWidths->push_back(pen.x);
            pen = {0.0f, pen.y + lineHeight};
            prevGlyph = 0;
            continue;
        }
        // Skipped before Resolve, so these characters neither move the pen nor set off the loading
        // of a fallback face. Tabs fall under this as well.
        if (cp < 0x20 || IsInvisible(cp)) continue;
        const auto [font, drawn] = Resolve(cp);
        const int index = font->GlyphIndex(drawn);
        const bool own = font == this;
        // The kerning moves the pen before the glyph is placed, so the stored position already
        // includes it.
        if (own && prevGlyph)
            pen.x += static_cast<float>(stbtt_GetGlyphKernAdvance(&face->info, prevGlyph, index)) * scale;
        out.push_back({drawn, pen, font});
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font->face->info, index, &advance, &bearing);
        // A fallback's advance uses its own matched scale, the one its bitmap is made with, so
        // spacing and glyph size agree.
        pen.x += static_cast<float>(advance) * (own ? scale : font->GlyphScale(size));
        prevGlyph = own ? index : 0;  // no kerning across faces
    }
    if (lineWidths) lineWidths->push_back(pen.x);
}

glm::vec2 Font::Measure(std::string_view utf8, float size) const {
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> widths;
    Layout(utf8, size, glyphs, &widths);
    const float widest = widths.empty() ? 0.0f : *std::max_element(widths.begin(), widths.end());
    return {widest, LineHeight(size) * static_cast<float>(widths.size())};
}

GlyphBitmap Font::RasterizeSdf(char32_t codepoint) const {
    GlyphBitmap g;
    const int index = GlyphIndex(codepoint);
    // GlyphIndex checks outlines only above index 0, so the missing-glyph box is checked here
    // before stb reads it.
    if (index == 0 && !CheckGlyph(face->bytes, face->layout, 0)) return g;
    const float scale = GlyphScale(SDF_SIZE);
    // A glyph box many lines high is a broken file, not a glyph: it would only cost memory.
    constexpr int MAX_GLYPH_PIXELS = 8 * static_cast<int>(SDF_SIZE);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face->info, index, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 < x0 || y1 < y0 || x1 - x0 > MAX_GLYPH_PIXELS || y1 - y0 > MAX_GLYPH_PIXELS) return g;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The edge is stored as 128 and the field falls by 16 per pixel outside it, so it reaches 0
    // after 8 pixels, just the padding. The returned size and offsets include that padding: a
    // glyph box of 20 by 30 gives a bitmap of 36 by 46.
    unsigned char* sdf = stbtt_GetGlyphSDF(&face->info, scale, index, SDF_PADDING,
                                           static_cast<unsigned char>(std::lround(SDF_EDGE * 255.0f)),
                                           SDF_UNITS_PER_PIXEL * 255.0f, &w, &h, &xoff, &yoff);
    if (!sdf) return g;  // blank glyph (space)
    g.width = w;
    g.height = h;
    g.offsetX = static_cast<float>(xoff);
    g.offsetY = static_cast<float>(yoff);
    g.pixels.assign(sdf, sdf + static_cast<size_t>(w) * static_cast<size_t>(h));
    stbtt_FreeSDF(sdf, nullptr);
    return g;
}

char32_t NextCodepoint(std::string_view s, size_t& pos) {
    constexpr char32_t BAD = 0xFFFD;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // The caller must pass a position inside the text; nothing is tested before this read.
    const unsigned char b0 = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return BAD;
    }
    // The last byte of the sequence must exist. Moving on by one byte only lets decoding pick up
    // at the next good character.
    if (pos + static_cast<size_t>(extra) >= s.size()) {
        ++pos;
        return BAD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return BAD;
        }
        // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    constexpr char32_t MIN_FOR_LENGTH[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses values written longer than needed, surrogates and values past the Unicode range. C0
    // 80 would give 0, below 0x80, so it yields two U+FFFD, one per byte.
    if (cp < MIN_FOR_LENGTH[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return BAD;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

std::vector<std::string> FindSystemFonts(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::vector<fs::path> roots;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        roots.emplace_back(fs::path(xdg) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home)
        roots.emplace_back(fs::path(home) / ".local/share/fonts");
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                            "/usr/share/fonts/dejavu", "/usr/local/share/fonts", "/usr/share/fonts"})
        roots.emplace_back(dir);
    std::vector<std::string> found;
    const auto add = [&](const fs::path& p) {
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return;
        // One file can be reached by several paths, through links or again by the scan below, and
        // would otherwise be tried twice.
        for (const std::string& seen : found)
            if (fs::equivalent(seen, p, ec)) return;
        found.push_back(p.string());
    };
    for (const fs::path& root : roots) add(root / fileName);
    // Distributions differ in the folder below /usr/share/fonts; look a few levels down.
    constexpr int MAX_DEPTH = 3;
    for (const char* dir : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code ec;
        fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Entries directly in the folder have depth 0, so a file inside three nested folders
            // is still seen, but a folder at depth 3 is not entered.
            if (it.depth() >= MAX_DEPTH) it.disable_recursion_pending();
            if (it->path().filename() == fileName) add(it->path());
        }
    }
    return found;
}

std::unique_ptr<Font> LoadFirstUsableFont(const std::string& fileName, std::string& error) {
    const std::vector<std::string> paths = FindSystemFonts(fileName);
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string why;
        if (auto font = Font::Load(paths[i], why)) return font;
        // A broken file is logged only when another follows; the last one's reason goes to the
        // caller in error instead.
        if (i + 1 < paths.size())
            Log::Engine("ui", why + "; using " + paths[i + 1] + " instead");
        else
            error = why;
    }
    if (paths.empty())
        error = "font " + fileName +
                " not found under ~/.local/share/fonts, /usr/share/fonts or /usr/local/share/fonts";
    return nullptr;
}

FallbackFaces::FallbackFaces(std::vector<FallbackFaceInfo> table, const Font& sizeReference)
    : reference(&sizeReference) {
    for (FallbackFaceInfo& info : table) entries.push_back({std::move(info)});
}

void FallbackFaces::Arrived(Entry& e, std::unique_ptr<Font> face, const std::string& why) {
    if (!face) {
        Log::Engine("ui", why);
        // This state is final: the face is not requested again, so its failure is logged once.
        e.state = State::Missing;
        return;
    }
    face->MatchEmTo(*reference);
    e.face = face.get();
    e.state = State::Here;
    // The list owns the face, and e.face stays valid as the list grows because only the owning
    // pointers move.
    loaded.push_back(std::move(face));
    ++GenerationCounter();
}

const Font* FallbackFaces::Find(char32_t cp, bool& pending) {
    for (Entry& e : entries) {
        const bool covers = std::any_of(e.info.ranges.begin(), e.info.ranges.end(),
                                        [cp](const auto& r) { return cp >= r.first && cp <= r.second; });
        if (!covers) continue;
        if (e.state == State::NotAsked) {
            // Set before the request, because the answer may come during the call; set afterwards,
            // it would overwrite Here or Missing.
            e.state = State::Pending;
            std::weak_ptr<bool> stillHere = alive;
            RequestFallbackFace(e.info,
                                [this, &e, stillHere](std::unique_ptr<Font> face, const std::string& why) {
                                    // The callback holds this and a reference to the entry. The
                                    // weak pointer tells whether the object still exists, and the
                                    // entries are added only in the constructor, so the reference
                                    // stays good.
                                    if (!stillHere.expired()) Arrived(e, std::move(face), why);
                                });
        }
        if (e.state == State::Pending) pending = true;
        if (e.state == State::Here && e.face->HasGlyph(cp)) return e.face;
    }
    return nullptr;
}

// Ranges include both ends. A character outside them never causes a load, even if the file has a
// glyph for it.
std::vector<FallbackFaceInfo> DefaultFallbackFaces() {
    return {
        {"DroidSansFallbackFull.ttf",
         "Chinese and Japanese",
         "fonts-droid-fallback",
         {{0x2E80, 0x2FDF},
          {0x3000, 0x30FF},
          {0x3100, 0x312F},
          {0x31A0, 0x31FF},
          {0x3200, 0x4DBF},
          {0x4E00, 0x9FFF},
          {0xF900, 0xFAFF},
          {0xFE30, 0xFE4F},
          {0xFF00, 0xFFEF},
          {0x20000, 0x2FFFF}}},
        {"NanumGothic.ttf",
         "Korean",
         "fonts-nanum",
         {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}}},
        {"Lohit-Devanagari.ttf", "Devanagari", "fonts-lohit-deva", {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}}},
        {"Symbola_hint.ttf", "emoji and symbols", "fonts-symbola", {{0x2190, 0x2BFF}, {0x1F000, 0x1FAFF}}},
    };
}

std::optional<FontSet> FontSet::LoadDefault(std::string& error) {
    FontSet set;
    for (auto [name, slot] :
         {std::pair{"DejaVuSans.ttf", &set.regular}, std::pair{"DejaVuSans-Bold.ttf", &set.bold}}) {
        *slot = LoadFirstUsableFont(name, error);
        if (!*slot) {
            error += " (install the fonts-dejavu-core package)";
            return std::nullopt;
        }
    }
    // Both faces share this one object, so each fallback file is loaded once. It and the fonts sit
    // on the heap, so the pointers between them survive the move of the set to the caller.
    set.fallbacks = std::make_unique<FallbackFaces>(DefaultFallbackFaces(), *set.regular);
    set.regular->SetFallbacks({}, set.fallbacks.get());
    // Bold text takes a character the bold face lacks from the regular face first.
    set.bold->SetFallbacks({set.regular.get()}, set.fallbacks.get());
    return set;
}

}  // namespace eng
