// What the settings store knows of SQLite's files: a file's journals beside it, a file as an
// SQLite URI, and the file layer the store opens every file through.
#pragma once
#include <filesystem>
#include <string>

namespace eng {

// The journals SQLite may keep beside a settings file, by the suffix of their names.
inline constexpr const char* JOURNAL_SUFFIXES[] = {"-wal", "-shm", "-journal"};

// The name of the file's journal with this suffix.
std::string Sibling(const std::filesystem::path& file, const char* suffix);
// Whether the file or any of its journals is there (anything by that name, even a link that leads
// nowhere).
bool AnyExists(const std::filesystem::path& base);
// Whether the file is in the write-ahead-log format (false for a missing or foreign file).
bool InWalFormat(const std::filesystem::path& file);
// The file as an SQLite URI: the characters that URIs give a meaning are escaped.
std::string FileUri(const std::filesystem::path& file);
// SQLite's own file layer, except that it takes nothing but files for files: a named pipe or a
// folder where a journal would be reads as no journal (opening a pipe to look for a journal
// would wait for ever), is never opened, and is never deleted. Its name for sqlite3_open_v2.
const char* GuardedVfs();

}  // namespace eng
