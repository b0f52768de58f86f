#pragma once
#include "engine/store/QueueBackend.h"
#include <cstddef>
#include <deque>
#include <string>

namespace eng {

// Keeps a queue in one file, a line "<id> TAB <text>" per entry, appended with
// a single write so that a crash or a kill loses none; the id of the last entry
// done with is kept in "<file>.done", replaced by rename. On loading, a torn
// last line and junk lines are left out and the file is rewritten without what
// was done; later it is rewritten once at least as much is done as is left.
// A file that cannot be opened or written leaves the entries in memory only.
class FileQueueBackend final : public QueueBackend {
public:
    // Beyond this only the newest part of a file is read.
    static constexpr size_t kMaxReadBytes = 64u << 20;

    // logName starts this backend's log lines ("Analytics queue").
    FileQueueBackend(std::string file, std::string logName, size_t maxReadBytes = kMaxReadBytes);
    ~FileQueueBackend() override;
    FileQueueBackend(const FileQueueBackend&) = delete;
    FileQueueBackend& operator=(const FileQueueBackend&) = delete;

    Loaded Load(const Readable& readable) override;
    bool Append(const Entry& entry) override;
    void Forget(size_t count, const std::string& lastId, bool delivered) override;
    std::string Describe() const override { return file; }

private:
    void Rewrite(const std::vector<Entry>& entries);
    void Compact(const std::string& lastId);
    void WriteDone(const std::string& id);
    void Open();

    std::string file;
    std::string logName;
    size_t maxReadBytes;
    std::deque<size_t> lineBytes; // of the entries not yet forgotten; 0 where the file missed one
    size_t liveBytes = 0;         // of the lines the file holds for those
    size_t doneBytes = 0;         // of the lines the file still holds for forgotten entries
    int fd = -1;
    bool failed = false;
};

} // namespace eng
