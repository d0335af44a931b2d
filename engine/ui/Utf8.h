// UTF-8 helpers for typed text: characters are counted as code points, never bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

// Number of code points in valid UTF-8.
size_t Length(std::string_view text);
// Byte length of the first `count` code points (the whole text when it has fewer).
size_t PrefixBytes(std::string_view text, size_t count);
// Removes the last code point; does nothing on an empty text.
void PopBack(std::string& text);
// Appends what a player may type into a one-line field: every well-formed character except
// control characters. Malformed bytes (stray continuation bytes, overlong forms, surrogates,
// values past U+10FFFF, cut-off sequences) are dropped. At most `maxChars` code points are
// appended. Returns how many were.
size_t AppendTyped(std::string& out, std::string_view typed, size_t maxChars);

}  // namespace eng::utf8
