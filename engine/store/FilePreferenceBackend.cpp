/*
 * Loads and saves one text as a single file and can move that file out of the way under a dated
 * name. Read tells a file that is absent from one that is there but unusable, Write leaves the
 * crash handling to DurableFile, and after a successful KeepAside the path is free, so the next
 * Read finds nothing. Construct the backend before any write to the same path begins, because the
 * constructor deletes the temp file such a write would be using.
 */
#include "engine/store/FilePreferenceBackend.h"
#include "engine/core/Log.h"
#include "engine/store/DurableFile.h"
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

} // namespace

FilePreferenceBackend::FilePreferenceBackend(std::string filePath) : path(std::move(filePath)) {
    // A temp file left by an interrupted write holds nothing that was acknowledged.
    if (::unlink(TempPath().c_str()) == 0) Log::Info("PreferenceStore: removed unfinished " + TempPath());
}

// Use text only when the answer is Found.
PreferenceBackend::ReadStatus FilePreferenceBackend::Read(std::string& text) {
    text.clear();
    // Non-blocking, so a FIFO in the file's place cannot hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Both codes mean that no file exists at this path. Other errors, such as a denied
        // permission, may hide an existing store and so must not pass for Missing.
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
        Log::Error("PreferenceStore: cannot open " + path + ": " + ErrnoText(errno));
        return ReadStatus::Failed;
    }
    struct stat st {};
    // Checking the open descriptor rather than the path makes sure that the file checked is the
    // file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Log::Error("PreferenceStore: " + path + " is not a regular file; it is not read");
        return ReadStatus::Failed;
    }
    // A file of exactly 8388608 bytes is still read; one byte more is refused.
    if (st.st_size > kMaxBytes) {
        ::close(fd);
        Log::Error("PreferenceStore: " + path + " holds " + std::to_string(st.st_size) + " bytes, more than the " +
                   std::to_string(kMaxBytes) + " a store may hold; it is not read");
        return ReadStatus::Failed;
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            Log::Error("PreferenceStore: cannot read " + path + ": " + ErrnoText(err));
            return ReadStatus::Failed;
        }
        // The size is checked after each chunk, so text outgrows kMaxBytes by at most one buffer,
        // 8192 bytes.
        text.append(buf, static_cast<size_t>(n));
        // A file that grows while it is read is not followed without end.
        if (text.size() > static_cast<size_t>(kMaxBytes)) {
            ::close(fd);
            text.clear();
            Log::Error("PreferenceStore: " + path + " grew past " + std::to_string(kMaxBytes) +
                       " bytes while being read; it is not read");
            return ReadStatus::Failed;
        }
    }
    ::close(fd);
    return ReadStatus::Found;
}

bool FilePreferenceBackend::Write(const std::string& text) {
    const DurableFile::Result written = DurableFile::WriteAtomically(path, text);
    if (!written.ok()) Log::Error("PreferenceStore: " + written.Message());
    return written.ok();
}

std::optional<std::string> FilePreferenceBackend::KeepAside() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path + ".corrupt-" + stamp;
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        // lstat also sees a symlink whose target is gone, so that name counts as taken too.
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) == 0) continue; // never replace an earlier one
        // With any other error it is unknown whether the name is free, so the file stays where it
        // is.
        if (errno != ENOENT) break;
        if (::rename(path.c_str(), candidate.c_str()) != 0) {
            Log::Error("PreferenceStore: cannot move " + path + " aside: " + ErrnoText(errno));
            return std::nullopt;
        }
        DurableFile::SyncFolder(DurableFile::FolderOf(path));
        return candidate;
    }
    return std::nullopt;
}

} // namespace eng
