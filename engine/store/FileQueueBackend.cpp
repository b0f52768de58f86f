#include "engine/store/FileQueueBackend.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace eng {

namespace {

constexpr size_t kCompactBytes = 64 * 1024;

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// At most the last maxBytes of a regular file, from the start of a line: the
// newest entries are at the end, and those are the ones a bounded queue keeps.
// A FIFO or a device in the file's place is not read (it could block the start).
std::string ReadTail(const std::string& path, size_t maxBytes, bool* cut = nullptr, bool* notAFile = nullptr) {
    if (cut) *cut = false;
    if (notAFile) *notAFile = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::string text;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (notAFile) *notAFile = !regular;
    if (regular) {
        const auto size = static_cast<size_t>(st.st_size);
        const size_t from = size > maxBytes ? size - maxBytes : 0;
        text.resize(size - from);
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
        if (from > 0) {
            if (cut) *cut = true;
            const size_t newline = text.find('\n');
            text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
        }
    }
    ::close(fd);
    return text;
}

// Writes a whole file under a temporary name and renames it over path.
bool ReplaceFile(const std::string& path, std::string_view data) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

size_t LineBytes(const QueueBackend::Entry& e) { return e.id.size() + e.text.size() + 2; }

// The whole lines of a queue file; skipped counts the torn and junk ones.
std::vector<QueueBackend::Entry> ParseLines(const std::string& text, size_t& skipped) {
    std::vector<QueueBackend::Entry> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) { // cut short by a crash while it was written
            ++skipped;
            break;
        }
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string_view::npos) {
            ++skipped;
            continue;
        }
        lines.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    return lines;
}

} // namespace

FileQueueBackend::FileQueueBackend(std::string f, std::string n, size_t most)
    : file(std::move(f)), logName(std::move(n)), maxReadBytes(most) {
    std::error_code ec;
    const std::filesystem::path p(file);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
}

FileQueueBackend::~FileQueueBackend() {
    if (fd >= 0) ::close(fd);
}

QueueBackend::Loaded FileQueueBackend::Load(const Readable& readable) {
    Loaded out;
    bool cut = false, notAFile = false;
    std::string doneId = ReadTail(file + ".done", 4096, &cut);
    if (cut) doneId.clear();
    while (!doneId.empty() && (doneId.back() == '\n' || doneId.back() == '\r')) doneId.pop_back();
    std::vector<Entry> lines = ParseLines(ReadTail(file, maxReadBytes, &cut, &notAFile), out.unreadable);
    // Appending to a FIFO would block: the rewrite below puts a file in its place.
    if (notAFile) Log::Warning(logName + ": " + file + " is not a regular file; a new queue replaces it");
    if (cut)
        Log::Warning(logName + ": " + file + " is longer than the queue can hold; only its last " +
                     std::to_string(maxReadBytes) + " bytes are read");
    size_t first = 0;
    if (!doneId.empty())
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].id == doneId) {
                first = i + 1;
                break;
            }
    for (size_t i = first; i < lines.size(); ++i) {
        if (readable && !readable(lines[i])) ++out.unreadable;
        else out.entries.push_back(std::move(lines[i]));
    }
    lineBytes.clear();
    liveBytes = 0;
    for (const auto& e : out.entries) {
        lineBytes.push_back(LineBytes(e));
        liveBytes += LineBytes(e);
    }
    if (first > 0 || out.unreadable > 0 || cut || notAFile) Rewrite(out.entries);
    if (fd < 0 && !failed) Open();
    return out;
}

void FileQueueBackend::Open() {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    failed = fd < 0;
    if (failed) Log::Error(logName + ": cannot open " + file + "; records are kept in memory only");
}

void FileQueueBackend::Rewrite(const std::vector<Entry>& entries) {
    std::string data;
    for (const auto& e : entries) data.append(e.id).append(1, '\t').append(e.text).append(1, '\n');
    if (!ReplaceFile(file, data)) {
        Log::Error(logName + ": cannot rewrite " + file);
        return;
    }
    doneBytes = 0;
    if (fd >= 0) ::close(fd);
    fd = -1;
    Open();
}

void FileQueueBackend::WriteDone(const std::string& id) {
    if (!id.empty() && !ReplaceFile(file + ".done", id + "\n"))
        Log::Error(logName + ": cannot write " + file + ".done; delivered records may be sent again");
}

bool FileQueueBackend::Append(const Entry& e) {
    if (fd < 0) {
        lineBytes.push_back(0);
        return false;
    }
    std::string line;
    line.reserve(LineBytes(e));
    line.append(e.id).append(1, '\t').append(e.text).append(1, '\n');
    // One write per line: a kill leaves the line whole or cut short, never interleaved.
    if (!WriteAll(fd, line)) {
        Log::Error(logName + ": writing " + file + " failed; records are kept in memory only");
        ::close(fd);
        fd = -1;
        failed = true;
        lineBytes.push_back(0);
        return false;
    }
    lineBytes.push_back(line.size());
    liveBytes += line.size();
    return true;
}

void FileQueueBackend::Forget(size_t count, const std::string& lastId, bool) {
    for (; count > 0 && !lineBytes.empty(); --count) {
        liveBytes -= lineBytes.front();
        doneBytes += lineBytes.front();
        lineBytes.pop_front();
    }
    WriteDone(lastId);
    // Rewriting costs what is left; do it once at least as much is done, so it stays cheap overall.
    if (doneBytes > kCompactBytes && doneBytes >= liveBytes) Compact(lastId);
}

void FileQueueBackend::Compact(const std::string& lastId) {
    size_t skipped = 0;
    std::vector<Entry> lines = ParseLines(ReadTail(file, maxReadBytes), skipped);
    size_t first = 0;
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].id == lastId) {
            first = i + 1;
            break;
        }
    if (first == 0) return; // the file missed it: keep the mark's meaning as it is
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    Rewrite(lines);
}

} // namespace eng
