#include "engine/store/FileQueueBackend.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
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

FileQueueBackend::FileQueueBackend(std::string f, std::string n) : file(std::move(f)), logName(std::move(n)) {
    std::error_code ec;
    const std::filesystem::path p(file);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
}

FileQueueBackend::~FileQueueBackend() {
    if (fd >= 0) ::close(fd);
}

QueueBackend::Loaded FileQueueBackend::Load(const Readable& readable) {
    Loaded out;
    std::string doneId = ReadAll(file + ".done");
    while (!doneId.empty() && (doneId.back() == '\n' || doneId.back() == '\r')) doneId.pop_back();
    std::vector<Entry> lines = ParseLines(ReadAll(file), out.unreadable);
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
    if (first > 0 || out.unreadable > 0) Rewrite(out.entries);
    if (fd < 0 && !failed) Open();
    return out;
}

void FileQueueBackend::Open() {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
    std::vector<Entry> lines = ParseLines(ReadAll(file), skipped);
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
