/*
 * Holds a file's bytes as either a memory mapping or a heap buffer, with one flag telling how to
 * free them. Opening first drops what was held, so a failed open leaves the object empty. Moves
 * hand over bytes and flag together and empty the source, so only the new owner frees them.
 */
#include "engine/core/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace eng {

MappedFile::~MappedFile() {
    Close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0)),
      mapped(std::exchange(other.mapped, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
        mapped = std::exchange(other.mapped, false);
    }
    return *this;
}

void MappedFile::Close() {
    // An empty object takes the delete branch, where deleting null does nothing.
    if (mapped)
        munmap(const_cast<unsigned char*>(data), size);
    else
        delete[] data;
    data = nullptr;
    size = 0;
    mapped = false;
}

bool MappedFile::Open(const std::string& path, std::string& error) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path;
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "cannot read " + path;
        return false;
    }
    const auto length = static_cast<size_t>(info.st_size);
    // A zero-length mapping is an error in POSIX, so an empty file goes to the buffer below, whose
    // one spare byte keeps the pointer non-null.
    if (length > 0) {
        void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            data = static_cast<const unsigned char*>(map);
            size = length;
            mapped = true;
            return true;
        }
    }
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[length > 0 ? length : 1]);
    size_t got = 0;
    // One read may return less than asked; an early end leaves the count short, which fails the
    // open.
    while (got < length) {
        const ssize_t n = ::read(fd, bytes.get() + got, length - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != length) {
        error = "cannot read " + path;
        return false;
    }
    data = bytes.release();
    size = length;
    return true;
}

}  // namespace eng
