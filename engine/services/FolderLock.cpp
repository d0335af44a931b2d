/*
 * Opens the lock file, asks flock for an exclusive lock without waiting, and keeps the descriptor
 * open for as long as the lock is held.
 */
#include "engine/services/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/FileCheck.h"

namespace eng {

FolderLock::FolderLock(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / LOCK_FILE;
    // Read access is enough for flock, and a lock file left read-only still works.
    fd = OpenFileDescriptor(file, O_RDONLY | O_CREAT, FileUse::Game, error);
    if (fd < 0) {
        error = file.string() + ": " + error;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        state = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state = State::InUse;
    } else {
        error = file.string() + ": " + std::strerror(errno);
    }
    ::close(fd);
    // Marks the descriptor as closed, so the destructor does not close a number the process may
    // have reused since.
    fd = -1;
}

FolderLock::~FolderLock() {
    if (fd >= 0) ::close(fd);
}

}  // namespace eng
