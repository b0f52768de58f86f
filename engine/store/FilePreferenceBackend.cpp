#include "engine/store/FilePreferenceBackend.h"
#include "engine/core/Log.h"
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ErrnoText(int err) { return std::strerror(err); }

// mkdir -p, private to the user like the file itself.
bool MakeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = Folder(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// A rename is only durable once the folder entry itself reaches the disk.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

FilePreferenceBackend::FilePreferenceBackend(std::string filePath) : path(std::move(filePath)) {
    // A temp file left by an interrupted write holds nothing that was acknowledged.
    if (::unlink(TempPath().c_str()) == 0) Log::Info("PreferenceStore: removed unfinished " + TempPath());
}

PreferenceBackend::ReadStatus FilePreferenceBackend::Read(std::string& text) {
    text.clear();
    // Non-blocking, so a FIFO in the file's place cannot hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
        Log::Error("PreferenceStore: cannot open " + path + ": " + ErrnoText(errno));
        return ReadStatus::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Log::Error("PreferenceStore: " + path + " is not a regular file; it is not read");
        return ReadStatus::Failed;
    }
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
    const std::string folder = Folder(path);
    if (!MakeFolders(folder)) {
        Log::Error("PreferenceStore: cannot create folder " + folder + ": " + ErrnoText(errno));
        return false;
    }
    const std::string temp = TempPath();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("PreferenceStore: cannot create " + temp + ": " + ErrnoText(errno));
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        Log::Error("PreferenceStore: cannot write " + path + ": " + ErrnoText(err));
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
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
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) == 0) continue; // never replace an earlier one
        if (errno != ENOENT) break;
        if (::rename(path.c_str(), candidate.c_str()) != 0) {
            Log::Error("PreferenceStore: cannot move " + path + " aside: " + ErrnoText(errno));
            return std::nullopt;
        }
        SyncFolder(Folder(path));
        return candidate;
    }
    return std::nullopt;
}

} // namespace eng
