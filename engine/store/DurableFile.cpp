/*
 * Writes a file through a temporary copy and reports the first step that failed as a Result.
 * WriteAtomically makes the folder, has WriteSynced put the bytes in the temp file, renames that
 * into place and syncs the folder, stopping at the first failure. The data is synced before the
 * rename, since otherwise a crash could leave the final name on incomplete contents. No state is
 * kept between calls, and errno is copied to a local before later work can change it.
 */
#include "engine/store/DurableFile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

DurableFile::Result Failed(DurableFile::Step step, std::string path, int error, std::string target = "") {
    DurableFile::Result r;
    r.step = step;
    r.path = std::move(path);
    r.target = std::move(target);
    // A write() that returns 0 sets no errno, so EIO stands in and a failed Result never carries
    // the code for success.
    r.error = error != 0 ? error : EIO;
    return r;
}

} // namespace

std::string DurableFile::Result::Reason() const { return ok() ? std::string() : std::strerror(error); }

std::string DurableFile::Result::Message() const {
    switch (step) {
    case Step::Done: return "";
    case Step::MakeFolder: return "cannot create folder " + path + ": " + Reason();
    case Step::CreateTemp: return "cannot create " + path + ": " + Reason();
    case Step::Write: return "cannot write " + path + ": " + Reason();
    case Step::Sync: return "cannot sync " + path + ": " + Reason();
    case Step::Close: return "cannot close " + path + ": " + Reason();
    case Step::Rename: return "cannot rename " + path + " to " + target + ": " + Reason();
    }
    return "";
}

std::string DurableFile::FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool DurableFile::MakeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const std::string parent = FolderOf(folder);
    // The recursion ends where a path is its own parent, "/" or ".". With "/a" missing, "/a/b"
    // goes up to "/", then "/a" and "/a/b" are made on the way back.
    if (parent != folder && !MakeFolders(parent)) return false;
    // EEXIST counts as made: another process may have been quicker since the stat, or the path
    // ends in a slash and the parent step has just made it.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void DurableFile::SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

DurableFile::Result DurableFile::WriteSynced(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        return Failed(Step::CreateTemp, path, err);
    }
    Result r;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : 0;
            r = Failed(Step::Write, path, err);
            break;
        }
        // write() may take only a part: of 10 bytes with 4 taken, the next turn starts at offset 4
        // with 6 left.
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (r.ok() && ::fsync(fd) != 0) {
        const int err = errno;
        r = Failed(Step::Sync, path, err);
    }
    // The descriptor is closed after a failure too, but the first error is the one kept.
    if (::close(fd) != 0 && r.ok()) {
        const int err = errno;
        r = Failed(Step::Close, path, err);
    }
    // Opening has already truncated an earlier file at this path, which is why WriteAtomically
    // passes the temp path here.
    if (!r.ok()) ::unlink(path.c_str());
    return r;
}

DurableFile::Result DurableFile::WriteAtomically(const std::string& path, std::string_view bytes) {
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder)) {
        const int err = errno;
        return Failed(Step::MakeFolder, folder, err);
    }
    const std::string temp = TempPath(path);
    Result r = WriteSynced(temp, bytes);
    if (!r.ok()) return r;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        r = Failed(Step::Rename, temp, err, path);
        ::unlink(temp.c_str());
        return r;
    }
    SyncFolder(folder);
    return r;
}

namespace {

std::string_view View(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

DurableFile::Result DurableFile::WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteAtomically(path, View(bytes));
}

DurableFile::Result DurableFile::WriteSynced(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteSynced(path, View(bytes));
}

} // namespace eng
