#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// Records waiting for delivery, kept on disk so that a crash or a kill loses
// none. Each record is one line "<id> TAB <text>" appended to the queue file
// with a single write; the id of the last record done with (delivered or
// dropped) is kept in "<file>.done", replaced by rename. On opening, a torn
// last line is dropped and the file is rewritten without what was done.
// Bounded: beyond maxRecords or maxBytes the oldest records are dropped, with a
// log line that counts them. Main thread only.
class RecordQueue {
public:
    struct Limits {
        size_t maxRecords = 10000;
        size_t maxBytes = 5 * 1024 * 1024;
    };
    struct Record {
        uint64_t ordinal = 0; // increasing in queue order, this run only
        std::string id;
        std::string text;
    };

    // name says whose queue it is in log lines ("Analytics").
    RecordQueue(std::string file, Limits limits, std::string name);
    ~RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // The id must be non-empty and hold no tab or line break; the text no line break.
    void Push(std::string id, std::string text);
    // Up to count of the oldest records whose texts add up to at most bytes (always at least one).
    std::vector<const Record*> Oldest(size_t count, size_t bytes) const;
    // Forgets the records up to and including this ordinal (those still here).
    void DoneThrough(uint64_t ordinal);

    size_t Count() const { return records.size(); }
    size_t Bytes() const { return bytes; }
    uint64_t Dropped() const { return dropped; }
    const std::string& File() const { return file; }

private:
    void Load();
    void Rewrite();
    void WriteDone(const std::string& id);
    void Append(const Record& r);
    void DropOldest();

    std::string file;
    Limits limits;
    std::string name;
    std::deque<Record> records;
    size_t bytes = 0;      // of the texts still queued
    size_t doneInFile = 0; // bytes of the lines the file still holds for done records
    uint64_t nextOrdinal = 1;
    uint64_t dropped = 0;
    int fd = -1;
    bool failed = false;
};

} // namespace sdk
