#pragma once
#include <string>

namespace eng {

// One running game per data folder: an advisory lock (flock) on
// "<folder>instance.lock", held for the life of the process and released by
// the kernel however the process ends, so a crash never leaves it stuck.
class DataFolderLock {
public:
    static constexpr const char* kFileName = "instance.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Creates the folder if needed and takes the lock without waiting. False
    // with a message naming the folder when another process holds it or the
    // lock file cannot be made.
    bool Acquire(const std::string& folder, std::string& error);
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

} // namespace eng
