/*
 * Inspects and escapes the paths given to SQLite, and registers a file layer in front of SQLite's
 * default one. That layer is a copy of the default with access, open and delete replaced: they
 * first ask what the path is, and pass regular files and missing paths on. The path helpers open
 * no database.
 */
#include "engine/prefs/SqliteFiles.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <fstream>
#include <string_view>
#include <system_error>

namespace eng {
namespace {

bool IsOtherThanAFile(const char* path) {
    // stat() follows links, so a link to a folder counts as a folder. A null or missing path gives
    // false and goes on to the base layer.
    struct stat info {};
    return path && ::stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

sqlite3_vfs* BaseVfs() {
    static sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    return base;
}

int GuardedAccess(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (flags == SQLITE_ACCESS_EXISTS && IsOtherThanAFile(path)) {
        *result = 0;
        return SQLITE_OK;
    }
    return BaseVfs()->xAccess(BaseVfs(), path, flags, result);
}

int GuardedOpen(sqlite3_vfs*, const char* path, sqlite3_file* out, int flags, int* outFlags) {
    if (IsOtherThanAFile(path)) {
        // With no methods set, SQLite does not call xClose on this unopened file.
        out->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return BaseVfs()->xOpen(BaseVfs(), path, out, flags, outFlags);
}

int GuardedDelete(sqlite3_vfs*, const char* path, int syncDir) {
    if (IsOtherThanAFile(path)) return SQLITE_OK;
    return BaseVfs()->xDelete(BaseVfs(), path, syncDir);
}

}  // namespace

std::string Sibling(const std::filesystem::path& file, const char* suffix) {
    return file.string() + suffix;
}

const char* GuardedVfs() {
    static const char* name = [] {
        // Static because SQLite keeps the pointer after registration. Registering with 0 leaves
        // the default layer as the default.
        static sqlite3_vfs vfs = *BaseVfs();
        vfs.zName = "kurvo-files-only";
        vfs.pNext = nullptr;
        vfs.xAccess = GuardedAccess;
        vfs.xOpen = GuardedOpen;
        vfs.xDelete = GuardedDelete;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

bool InWalFormat(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header)) return false;
    // Byte 18 is the header's write version: 2 means write-ahead log, 1 a rollback journal.
    return std::string_view(header, 16) == std::string_view("SQLite format 3\0", 16) && header[18] == 2;
}

bool AnyExists(const std::filesystem::path& base) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(base, ec))) return true;
    for (const char* suffix : JOURNAL_SUFFIXES)
        if (std::filesystem::exists(std::filesystem::symlink_status(Sibling(base, suffix), ec))) return true;
    return false;
}

std::string FileUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        // A space (0x20) becomes %20 and '?' becomes %3F, while '/' stays as it is.
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7e) {
            static constexpr char HEX[] = "0123456789ABCDEF";
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 0x0f];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

}  // namespace eng
