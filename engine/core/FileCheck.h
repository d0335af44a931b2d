// Opening a path only when it is what the game expects there. A named pipe in place of a file
// makes a plain open wait for a writer that never comes (the game hangs before its first frame),
// and a folder or a device in its place is no file to keep progress, analytics or a trace in.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

namespace eng {

enum class FileUse {
    Game,    // a file the game keeps for itself: only a regular file will do
    Output,  // a file the player names for output: a character device such as /dev/null is fine too
};

// Empty when `path` is missing or a regular file (links are followed: a save kept in a synced
// folder behind a link is still the player's save), or, for Output, a character device.
// Otherwise why it is refused, e.g. "it is a named pipe, not a file". Never opens the path.
std::string NotAFile(const std::filesystem::path& path, FileUse use);

// open(2) with `flags`, refusing anything NotAFile refuses without ever waiting: the path is
// opened non-blocking and what was opened is checked before it is used. -1 with the reason in
// `error` ("it is a folder, not a file", or the system's message) when it cannot be used.
int OpenFileDescriptor(const std::filesystem::path& path, int flags, FileUse use, std::string& error);

// The same for a stdio stream; `mode` is one of "r", "w", "a", each with or without "b".
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode, FileUse use, std::string& error);

}  // namespace eng
