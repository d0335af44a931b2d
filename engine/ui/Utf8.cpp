#include "engine/ui/Utf8.h"

namespace eng::utf8 {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one well-formed sequence at text[i]; returns its byte length, or 0 when malformed.
size_t Decode(std::string_view text, size_t i, char32_t& cp) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    char32_t min = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(b)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

size_t Length(std::string_view text) {
    size_t n = 0;
    for (char ch : text)
        if (!IsContinuation(static_cast<unsigned char>(ch))) ++n;
    return n;
}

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
        text.pop_back();
        if (!IsContinuation(c)) return;
    }
}

size_t AppendTyped(std::string& out, std::string_view typed, size_t maxChars) {
    size_t added = 0;
    for (size_t i = 0; i < typed.size() && added < maxChars;) {
        char32_t cp = 0;
        size_t len = Decode(typed, i, cp);
        if (len == 0) {
            ++i;  // skip one malformed byte and resynchronise on the next
            continue;
        }
        if (!IsControl(cp)) {
            out.append(typed.substr(i, len));
            ++added;
        }
        i += len;
    }
    return added;
}

}  // namespace eng::utf8
