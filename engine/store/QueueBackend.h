#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// Where a queue of records waits between runs (a file on desktop, browser
// storage on the web). Records join at the newest end and are forgotten from
// the oldest end only. Every call comes from the main thread.
class QueueBackend {
public:
    struct Entry {
        std::string id;   // non-empty, no tab or line break
        std::string text; // no line break
    };
    struct Loaded {
        std::vector<Entry> entries; // oldest first
        size_t unreadable = 0;      // stored entries left out
        std::string keptAside;      // where those were moved, when the storage could keep them
    };

    virtual ~QueueBackend() = default;

    // Tells an entry the queue can use from a damaged one.
    using Readable = std::function<bool(const Entry&)>;

    // What earlier runs left. Damaged entries (and those readable turns down)
    // are left out, never fatal.
    virtual Loaded Load(const Readable& readable) = 0;
    // Keeps one more entry. False when the storage did not take it (it may
    // still be taken later; the caller keeps it in memory either way).
    virtual bool Append(const Entry& entry) = 0;
    // The count oldest entries are done with; lastId is the newest of them.
    // delivered: the receiver has them; otherwise they were dropped.
    virtual void Forget(size_t count, const std::string& lastId, bool delivered) = 0;
    // Names the storage in log lines (a path, a storage key).
    virtual std::string Describe() const = 0;
};

} // namespace eng
