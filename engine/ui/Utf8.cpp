/*
 * Finds character boundaries in UTF-8 by the top two bits of each byte: a byte that is no
 * continuation starts a character. Length, PrefixBytes and PopBack rest on that alone, while
 * AppendTyped decodes its input and filters it.
 */
#include "engine/ui/Utf8.h"

#include "engine/ui/Font.h"

namespace eng::utf8 {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

size_t Length(std::string_view text) {
    size_t n = 0;
    for (char ch : text)
        if (!IsContinuation(static_cast<unsigned char>(ch))) ++n;
    return n;
}

// Stops at the start of the character after the first `count`, so no character is split: for "aéb"
// and 2 it returns 3, as é takes two bytes.
size_t PrefixBytes(std::string_view text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == count) return i;
        ++seen;
    }
    return text.size();
}

void PopBack(std::string& text) {
    while (!text.empty()) {
        auto c = static_cast<unsigned char>(text.back());
        // Trailing continuation bytes go first, then the lead byte ends the loop.
        text.pop_back();
        if (!IsContinuation(c)) return;
    }
}

size_t AppendTyped(std::string& out, std::string_view typed, size_t maxChars) {
    constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    size_t added = 0;
    for (size_t pos = 0; pos < typed.size() && added < maxChars;) {
        size_t start = pos;
        char32_t cp = NextCodepoint(typed, pos);
        std::string_view bytes = typed.substr(start, pos - start);
        // The decoder marks a malformed byte with U+FFFD; only a typed U+FFFD is kept.
        if (cp == 0xFFFD && bytes != REPLACEMENT) continue;
        if (IsControl(cp)) continue;
        out.append(bytes);
        ++added;
    }
    return added;
}

}  // namespace eng::utf8
