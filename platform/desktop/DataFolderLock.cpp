/*
 * Takes an exclusive flock on a file in the data folder and keeps the descriptor open for as long
 * as the lock is wanted. The member fd stays -1 until Acquire succeeds, and a second call then
 * returns true at once.
 */
#include "platform/desktop/DataFolderLock.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace eng {

DataFolderLock::~DataFolderLock() {
    if (fd >= 0) ::close(fd);
}

bool DataFolderLock::Acquire(const std::string& folder, std::string& error) {
    if (fd >= 0) return true;
    std::error_code ec;
    // A failure here is not reported on its own; a folder that is still absent makes the open
    // below fail.
    std::filesystem::create_directories(folder, ec);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor and holding
    // the lock on after this process ends.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        error =
            "cannot make the lock file " + path + " in the player data folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    int rc;
    do rc = ::flock(file, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(file);
        error = err == EWOULDBLOCK
                    ? "another copy of the game is already running on the player data in " + folder + " (it holds " +
                          path + "); close it first, so neither overwrites the other's progress"
                    : "cannot lock " + path + " in the player data folder " + folder + ": " + std::strerror(err);
        return false;
    }
    fd = file;
    return true;
}

} // namespace eng
