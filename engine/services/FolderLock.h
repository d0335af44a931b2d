// One copy of the game at a time on a data folder: two copies (a double launch, a second window)
// would each write their own progress over the other's. Desktop only; the web build keeps its
// progress in the browser's storage.
#pragma once
#include <filesystem>
#include <string>

namespace eng {

class FolderLock {
public:
    static constexpr const char* LOCK_FILE = "kurvo.lock";

    enum class State {
        Held,     // this copy has the folder
        InUse,    // another copy holds it
        Unknown,  // no lock could be taken (no folder, a folder that may only be read)
    };

    // Takes an advisory lock (flock) on the folder's lock file; it is let go when this object is
    // gone or the process ends, however it ends.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State GetState() const { return state; }
    // Why the lock could not be taken, for State::Unknown.
    const std::string& Error() const { return error; }

private:
    int fd = -1;
    State state = State::Unknown;
    std::string error;
};

}  // namespace eng
