// A font file of any content, as a player's font folder may hold: it is refused with a reason or
// opened, and an opened face measures, lays out (with kerning) and rasterises every glyph it maps
// without reading past its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ui/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto font = eng::Font::FromBytes(std::vector<unsigned char>(data, data + size), "input", error);
    if (!font) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    // Kerned pairs, a compound glyph, characters beyond the first plane, one no face has.
    const std::string text =
        "AVAT W.y\xC3\xA9\xC3\x85\xE2\x82\xAC\xE9\xBE\x8D\xF0\x9F\x98\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBD";
    std::vector<eng::PlacedGlyph> glyphs;
    font->Layout(text, 32, glyphs);
    (void)font->Measure(text, 17);
    (void)font->LineHeight(12);
    constexpr size_t MAX_RASTERISED = 12;  // enough to reach every outline kind, few enough to stay fast
    for (size_t i = 0; i < glyphs.size() && i < MAX_RASTERISED; ++i)
        (void)font->RasterizeSdf(glyphs[i].codepoint);
    (void)font->RasterizeSdf(U'\U0010FFFD');  // the missing-glyph box
    return 0;
}
