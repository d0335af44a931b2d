// Reading JSON text that comes from outside the program (content files, stored snapshots, replay
// tapes), and quoting values in messages. Every such text goes through ParseJson: its nesting is
// bounded, so nothing that walks a document later (a copy, a message, a reader that recurses) can
// run out of stack on a file nested thousands deep.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

// Deeper than any file the game writes or ships (the deepest is under 20), far below what the
// stack holds.
inline constexpr int JSON_MAX_DEPTH = 256;

// Parses `text` as one JSON value. On failure returns false and sets `error` to one line: the
// parser's message with its line and column, or where the text goes deeper than `maxDepth`
// arrays and objects inside each other.
bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error, int maxDepth = JSON_MAX_DEPTH);

// The value as compact JSON text, cut to at most `limit` bytes (ending in "...") for a message;
// only that much of the value is ever walked.
std::string ShownJson(const nlohmann::json& value, size_t limit = 60);
// A text from outside (a name, a path) cut the same way, without quotes.
std::string ShownText(std::string_view text, size_t limit = 60);

}  // namespace eng
