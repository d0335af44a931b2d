#include "engine/ui/Font.h"

#include "engine/core/MappedFile.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace eng {

struct Font::Face {
    MappedFile bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    auto face = std::make_unique<Face>();
    std::string why;
    if (!face->bytes.Open(path, why)) {
        error = "cannot open font " + path;
        return nullptr;
    }
    if (face->bytes.Size() < 12) {
        error = "not a TrueType font: " + path;
        return nullptr;
    }
    const int offset = stbtt_GetFontOffsetForIndex(face->bytes.Data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.Data(), offset)) {
        error = "not a TrueType font: " + path;
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    std::unique_ptr<Font> font(new Font());
    font->face = std::move(face);
    font->path = path;
    return font;
}

float Font::LineHeight(float size) const {
    const float scale = stbtt_ScaleForPixelHeight(&face->info, size);
    return static_cast<float>(face->ascent - face->descent + face->lineGap) * scale;
}

float Font::Ascent(float size) const {
    return static_cast<float>(face->ascent) * stbtt_ScaleForPixelHeight(&face->info, size);
}

int Font::GlyphIndex(char32_t cp) const {
    auto [it, added] = glyphIndex.try_emplace(cp, 0);
    if (added) it->second = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
    return it->second;
}

void Font::SetFallbacks(std::vector<const Font*> faces) {
    fallbacks = std::move(faces);
    resolved.clear();
}

std::pair<const Font*, char32_t> Font::Resolve(char32_t cp) const {
    if (GlyphIndex(cp) != 0) return {this, cp};
    auto [it, added] = resolved.try_emplace(cp, this, cp);
    if (added) {
        constexpr char32_t REPLACEMENT = 0xFFFD;
        const auto has = [cp](const Font* f) { return f && f->GlyphIndex(cp) != 0; };
        if (const auto f = std::find_if(fallbacks.begin(), fallbacks.end(), has); f != fallbacks.end())
            it->second = {*f, cp};
        else if (GlyphIndex(REPLACEMENT) != 0)
            it->second = {this, REPLACEMENT};
        // else this face's missing-glyph box, which is still drawn.
    }
    return it->second;
}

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
            if (lineWidths) lineWidths->push_back(pen.x);
            pen = {0.0f, pen.y + lineHeight};
            prevGlyph = 0;
            continue;
        }
        if (cp < 0x20) continue;
        const auto [font, drawn] = Resolve(cp);
        const int index = font->GlyphIndex(drawn);
        const bool own = font == this;
        if (own && prevGlyph)
            pen.x += static_cast<float>(stbtt_GetGlyphKernAdvance(&face->info, prevGlyph, index)) * scale;
        out.push_back({drawn, pen, font});
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font->face->info, index, &advance, &bearing);
        pen.x +=
            static_cast<float>(advance) * (own ? scale : stbtt_ScaleForPixelHeight(&font->face->info, size));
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
    const float scale = stbtt_ScaleForPixelHeight(&face->info, SDF_SIZE);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&face->info, scale, GlyphIndex(codepoint), SDF_PADDING,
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
        cp = (cp << 6) | (b & 0x3F);
    }
    constexpr char32_t MIN_FOR_LENGTH[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < MIN_FOR_LENGTH[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return BAD;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

std::optional<std::string> FindSystemFont(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::vector<fs::path> roots;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        roots.emplace_back(fs::path(xdg) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home)
        roots.emplace_back(fs::path(home) / ".local/share/fonts");
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                            "/usr/share/fonts/dejavu", "/usr/local/share/fonts", "/usr/share/fonts"})
        roots.emplace_back(dir);
    std::error_code ec;
    for (const fs::path& root : roots)
        if (fs::is_regular_file(root / fileName, ec)) return (root / fileName).string();
    // Distributions differ in the folder below /usr/share/fonts; look a few levels down.
    constexpr int MAX_DEPTH = 3;
    for (const char* dir : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it.depth() >= MAX_DEPTH) it.disable_recursion_pending();
            if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path().string();
        }
        ec.clear();
    }
    return std::nullopt;
}

std::optional<FontSet> FontSet::LoadDefault(std::string& error) {
    FontSet set;
    for (auto [name, slot] :
         {std::pair{"DejaVuSans.ttf", &set.regular}, std::pair{"DejaVuSans-Bold.ttf", &set.bold}}) {
        const auto path = FindSystemFont(name);
        if (!path) {
            error = std::string("font ") + name +
                    " not found under /usr/share/fonts, /usr/local/share/fonts or ~/.local/share/fonts"
                    " (install the fonts-dejavu-core package)";
            return std::nullopt;
        }
        *slot = Font::Load(*path, error);
        if (!*slot) return std::nullopt;
    }
    constexpr const char* FALLBACK = "DroidSansFallbackFull.ttf";
    if (const auto path = FindSystemFont(FALLBACK)) {
        std::string why;
        if (auto face = Font::Load(*path, why))
            set.fallbacks.push_back(std::move(face));
        else
            std::fprintf(stderr, "[ui] %s\n", why.c_str());
    } else {
        std::fprintf(stderr,
                     "[ui] font %s not found (install the fonts-droid-fallback package); characters"
                     " that DejaVu lacks show as a replacement glyph\n",
                     FALLBACK);
    }
    std::vector<const Font*> chain;
    for (const auto& f : set.fallbacks) chain.push_back(f.get());
    set.regular->SetFallbacks(chain);
    // Bold text takes a character the bold face lacks from the regular face first.
    chain.insert(chain.begin(), set.regular.get());
    set.bold->SetFallbacks(chain);
    return set;
}

}  // namespace eng
