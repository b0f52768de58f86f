/*
 * Mirrors a persistent backend in an in-memory deque, oldest record first. Load fills the deque at
 * construction, Push adds to both, and a sender takes a batch with Oldest and confirms it with
 * DoneThrough. Removals from the front reach the backend as one Forget call per batch, with the
 * count and the last id removed. bytes follows the summed text sizes of the queued records.
 */
#include "sdk/RecordQueue.h"
#include "engine/core/Log.h"
#include "engine/store/FileQueueBackend.h"
#include <algorithm>
#include <nlohmann/json.hpp>

namespace sdk {

// A file holds at most the queued lines, their ids and the done lines not yet
// compacted away: reading more than twice that (the newest part) is enough.
std::unique_ptr<eng::QueueBackend> RecordQueue::InFile(std::string file, Limits l, const std::string& n) {
    // With the default limits this comes to 2 * (5242880 + 640000) + 65536 = 11831296 bytes.
    return std::make_unique<eng::FileQueueBackend>(std::move(file), n + " queue",
                                                   2 * (l.maxBytes + l.maxRecords * 64) + 64 * 1024);
}

RecordQueue::RecordQueue(std::string file, Limits l, std::string n)
    : RecordQueue(InFile(std::move(file), l, n), l, n) {}

RecordQueue::RecordQueue(std::unique_ptr<eng::QueueBackend> b, Limits l, std::string n)
    : backend(std::move(b)), limits(l), name(std::move(n)) {
    Load();
}

RecordQueue::~RecordQueue() = default;

void RecordQueue::Load() {
    const auto isObject = [](const eng::QueueBackend::Entry& e) {
        const auto j = nlohmann::json::parse(e.text, nullptr, false);
        return !j.is_discarded() && j.is_object();
    };
    eng::QueueBackend::Loaded loaded = backend->Load(isObject);
    for (auto& e : loaded.entries) {
        // Must come before the next line, which moves the text away.
        bytes += e.text.size();
        records.push_back({nextOrdinal++, std::move(e.id), std::move(e.text)});
    }
    if (loaded.unreadable)
        eng::Log::Warning(name + " queue: " + backend->Describe() + ": " + std::to_string(loaded.unreadable) +
                          " unreadable line(s) left out" +
                          (loaded.keptAside.empty() ? "" : "; kept aside as " + loaded.keptAside));
    std::string lastDropped;
    size_t dropping = 0;
    while (!records.empty() && (records.size() > limits.maxRecords || bytes > limits.maxBytes)) {
        lastDropped = records.front().id;
        ++dropping;
        DropOldest();
    }
    if (dropping) backend->Forget(dropping, lastDropped, false);
    if (!records.empty())
        eng::Log::Info(name + " queue: " + std::to_string(records.size()) +
                       " record(s) from an earlier run wait for delivery");
}

// Changes memory only: callers save the id first and tell the backend after their loop. The
// warning appears when the count is 1 or a multiple of 100.
void RecordQueue::DropOldest() {
    const Record& r = records.front();
    bytes -= r.text.size();
    ++dropped;
    if (dropped == 1 || dropped % 100 == 0)
        eng::Log::Warning(name + " queue: full (" + std::to_string(limits.maxRecords) + " records or " +
                          std::to_string(limits.maxBytes) + " bytes); dropped the oldest record (" +
                          std::to_string(dropped) + " dropped so far)");
    records.pop_front();
}

void RecordQueue::Push(std::string id, std::string text) {
    // In valid JSON a raw line break stands only between tokens, so a space leaves the meaning
    // unchanged.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(id.begin(), id.end(), '\n', '_');
    std::replace(id.begin(), id.end(), '\r', '_');
    std::replace(id.begin(), id.end(), '\t', '_');
    // Tested before making room, since a text above maxBytes would empty the queue and still not
    // fit.
    if (id.empty() || text.size() > limits.maxBytes) {
        eng::Log::Warning(name + " queue: a record of " + std::to_string(text.size()) + " bytes" +
                          (id.empty() ? " without an id" : "") + " cannot be queued; dropped");
        ++dropped;
        return;
    }
    std::string lastDropped;
    size_t dropping = 0;
    // With maxBytes 100, 90 bytes queued and a new text of 30, dropping a 40-byte record leaves
    // 50, and the resulting 80 fits.
    while (!records.empty() && (records.size() >= limits.maxRecords || bytes + text.size() > limits.maxBytes)) {
        lastDropped = records.front().id;
        ++dropping;
        DropOldest();
    }
    if (dropping) backend->Forget(dropping, lastDropped, false);
    records.push_back({nextOrdinal++, std::move(id), std::move(text)});
    bytes += records.back().text.size();
    backend->Append({records.back().id, records.back().text});
}

std::vector<const RecordQueue::Record*> RecordQueue::Oldest(size_t count, size_t maxBytes) const {
    std::vector<const Record*> out;
    size_t total = 0;
    for (const auto& r : records) {
        // The first record is taken even when larger than maxBytes, or it would block the queue.
        // Sizes 60, 30 and 20 with maxBytes 100 give two records, since 110 is too much.
        if (out.size() >= count || (!out.empty() && total + r.text.size() > maxBytes)) break;
        // The pointers hold until Push or DoneThrough removes the record.
        out.push_back(&r);
        total += r.text.size();
    }
    return out;
}

// Ordinals cope with records dropped while a batch was out: if 1 and 2 of 1 to 5 are gone,
// DoneThrough(5) removes the remaining three.
void RecordQueue::DoneThrough(uint64_t ordinal) {
    std::string last;
    size_t count = 0;
    while (!records.empty() && records.front().ordinal <= ordinal) {
        bytes -= records.front().text.size();
        last = records.front().id;
        ++count;
        records.pop_front();
    }
    if (count) backend->Forget(count, last, true);
}

} // namespace sdk
