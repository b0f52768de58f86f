#include "sdk/RecordQueue.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace sdk {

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

size_t LineBytes(const RecordQueue::Record& r) { return r.id.size() + r.text.size() + 2; }

} // namespace

RecordQueue::RecordQueue(std::string f, Limits l, std::string n) : file(std::move(f)), limits(l), name(std::move(n)) {
    std::error_code ec;
    const std::filesystem::path p(file);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    Load();
}

RecordQueue::~RecordQueue() {
    if (fd >= 0) ::close(fd);
}

void RecordQueue::Load() {
    std::string doneId = ReadAll(file + ".done");
    while (!doneId.empty() && (doneId.back() == '\n' || doneId.back() == '\r')) doneId.pop_back();
    const std::string text = ReadAll(file);
    std::vector<Record> lines;
    size_t skipped = 0;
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
        lines.push_back({0, std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    size_t first = 0;
    if (!doneId.empty())
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].id == doneId) {
                first = i + 1;
                break;
            }
    for (size_t i = first; i < lines.size(); ++i) {
        lines[i].ordinal = nextOrdinal++;
        bytes += lines[i].text.size();
        records.push_back(std::move(lines[i]));
    }
    const size_t before = records.size();
    while (!records.empty() && (records.size() > limits.maxRecords || bytes > limits.maxBytes)) DropOldest();
    if (skipped)
        eng::Log::Warning(name + " queue: " + file + ": " + std::to_string(skipped) + " unreadable line(s) left out");
    if (first > 0 || skipped > 0 || records.size() != before) Rewrite();
    if (!records.empty())
        eng::Log::Info(name + " queue: " + std::to_string(records.size()) +
                       " record(s) from an earlier run wait for delivery");
    if (fd < 0 && !failed) {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            failed = true;
            eng::Log::Error(name + " queue: cannot open " + file + "; records are kept in memory only");
        }
    }
}

void RecordQueue::Rewrite() {
    std::string data;
    data.reserve(bytes + records.size() * 40);
    for (const auto& r : records) data.append(r.id).append(1, '\t').append(r.text).append(1, '\n');
    if (!ReplaceFile(file, data)) {
        eng::Log::Error(name + " queue: cannot rewrite " + file);
        return;
    }
    doneInFile = 0;
    if (fd >= 0) ::close(fd);
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    failed = fd < 0;
}

void RecordQueue::WriteDone(const std::string& id) {
    if (!id.empty() && !ReplaceFile(file + ".done", id + "\n"))
        eng::Log::Error(name + " queue: cannot write " + file + ".done; delivered records may be sent again");
}

void RecordQueue::Append(const Record& r) {
    if (fd < 0) return;
    std::string line;
    line.reserve(LineBytes(r));
    line.append(r.id).append(1, '\t').append(r.text).append(1, '\n');
    // One write per line: a kill leaves the line whole or cut short, never interleaved.
    if (!WriteAll(fd, line)) {
        eng::Log::Error(name + " queue: writing " + file + " failed; records are kept in memory only");
        ::close(fd);
        fd = -1;
        failed = true;
    }
}

void RecordQueue::DropOldest() {
    const Record& r = records.front();
    bytes -= r.text.size();
    doneInFile += LineBytes(r);
    ++dropped;
    if (dropped == 1 || dropped % 100 == 0)
        eng::Log::Warning(name + " queue: full (" + std::to_string(limits.maxRecords) + " records or " +
                          std::to_string(limits.maxBytes) + " bytes); dropped the oldest record (" +
                          std::to_string(dropped) + " dropped so far)");
    records.pop_front();
}

void RecordQueue::Push(std::string id, std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(id.begin(), id.end(), '\n', '_');
    std::replace(id.begin(), id.end(), '\t', '_');
    if (id.empty() || text.size() > limits.maxBytes) {
        eng::Log::Warning(name + " queue: a record of " + std::to_string(text.size()) + " bytes" +
                          (id.empty() ? " without an id" : "") + " cannot be queued; dropped");
        ++dropped;
        return;
    }
    std::string lastDropped;
    while (!records.empty() && (records.size() >= limits.maxRecords || bytes + text.size() > limits.maxBytes)) {
        lastDropped = records.front().id;
        DropOldest();
    }
    if (!lastDropped.empty()) WriteDone(lastDropped);
    records.push_back({nextOrdinal++, std::move(id), std::move(text)});
    bytes += records.back().text.size();
    Append(records.back());
}

std::vector<const RecordQueue::Record*> RecordQueue::Oldest(size_t count, size_t maxBytes) const {
    std::vector<const Record*> out;
    size_t total = 0;
    for (const auto& r : records) {
        if (out.size() >= count || (!out.empty() && total + r.text.size() > maxBytes)) break;
        out.push_back(&r);
        total += r.text.size();
    }
    return out;
}

void RecordQueue::DoneThrough(uint64_t ordinal) {
    std::string last;
    while (!records.empty() && records.front().ordinal <= ordinal) {
        const Record& r = records.front();
        bytes -= r.text.size();
        doneInFile += LineBytes(r);
        last = r.id;
        records.pop_front();
    }
    if (last.empty()) return;
    WriteDone(last);
    // Rewriting costs what is left; do it once at least as much is done, so it stays cheap overall.
    if (doneInFile > kCompactBytes && doneInFile >= bytes) Rewrite();
}

} // namespace sdk
