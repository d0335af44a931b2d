#include "engine/core/FileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {
namespace {

std::string Refusal(const struct stat& info, FileUse use) {
    if (S_ISREG(info.st_mode)) return {};
    if (S_ISCHR(info.st_mode)) return use == FileUse::Output ? std::string() : "it is a device, not a file";
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode)) return "it is a named pipe, not a file";
    if (S_ISSOCK(info.st_mode)) return "it is a socket, not a file";
    return "it is a device, not a file";
}

}  // namespace

std::string NotAFile(const std::filesystem::path& path, FileUse use) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};  // missing (or a link to nothing): made when written
    return Refusal(info, use);
}

int OpenFileDescriptor(const std::filesystem::path& path, int flags, FileUse use, std::string& error) {
    // A folder opened for writing fails with its own message; say what it is instead.
    if (std::string refused = NotAFile(path, use); !refused.empty()) {
        error = refused;
        return -1;
    }
    // Non-blocking, so that a pipe put there since the check cannot hold the open either.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (std::string refused = Refusal(info, use); !refused.empty()) {
        error = refused;
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode, FileUse use, std::string& error) {
    int flags = 0;
    const char* stdioMode = nullptr;
    switch (mode[0]) {
        case 'r':
            flags = O_RDONLY;
            stdioMode = "rb";
            break;
        case 'w':
            flags = O_WRONLY | O_CREAT | O_TRUNC;
            stdioMode = "wb";
            break;
        case 'a':
            flags = O_WRONLY | O_CREAT | O_APPEND;
            stdioMode = "ab";
            break;
        default:
            error = "unknown open mode";
            return nullptr;
    }
    // O_TRUNC waits for the check: a refused path must be left as it is.
    const int fd = OpenFileDescriptor(path, flags & ~O_TRUNC, use, error);
    if (fd < 0) return nullptr;
    if ((flags & O_TRUNC) != 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
            error = std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
    }
    std::FILE* stream = ::fdopen(fd, stdioMode);
    if (!stream) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

}  // namespace eng
