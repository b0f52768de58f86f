#pragma once
#include "engine/store/QueueBackend.h"
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// Records waiting for delivery, kept in a backend so that a crash, a kill or
// a reload loses none: a file on desktop (eng::FileQueueBackend), the
// browser's storage on the web. A stored record whose text is not a JSON
// object is left out as unreadable (a collector would refuse the whole batch
// for it). Bounded: beyond maxRecords or maxBytes the oldest records are
// dropped, with a log line that counts them. Main thread only.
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

    // Kept in a file (see eng::FileQueueBackend). name says whose queue it is in log lines ("Analytics").
    RecordQueue(std::string file, Limits limits, std::string name);
    RecordQueue(std::unique_ptr<eng::QueueBackend> backend, Limits limits, std::string name);
    // The file backend the first constructor uses, reading no more than these limits can hold.
    static std::unique_ptr<eng::QueueBackend> InFile(std::string file, Limits limits, const std::string& name);
    ~RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // The id must be non-empty and hold no tab or line break; the text no line break.
    void Push(std::string id, std::string text);
    // Up to count of the oldest records whose texts add up to at most bytes (always at least one).
    std::vector<const Record*> Oldest(size_t count, size_t bytes) const;
    // Forgets the records up to and including this ordinal (those still here): the receiver has them.
    void DoneThrough(uint64_t ordinal);

    size_t Count() const { return records.size(); }
    size_t Bytes() const { return bytes; }
    uint64_t Dropped() const { return dropped; }
    std::string Describe() const { return backend->Describe(); }

private:
    void Load();
    void DropOldest();

    std::unique_ptr<eng::QueueBackend> backend;
    Limits limits;
    std::string name;
    std::deque<Record> records;
    size_t bytes = 0; // of the texts still queued
    uint64_t nextOrdinal = 1;
    uint64_t dropped = 0;
};

} // namespace sdk
