#pragma once
#include "engine/store/KeyValueStorage.h"
#include "engine/store/QueueBackend.h"
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace eng {

// Keeps a queue in a key-value storage, one key per entry: "<prefix>.<n>" holds
// "<id> TAB <text>", n increasing in queue order, so adding or forgetting an
// entry writes only that entry and each write is whole or absent. Entries that
// cannot be read (no tab, no id, a line break, a key that is not a number, or
// turned down by the queue) are moved together under
// "<prefix>.corrupt-<UTC yyyyMMdd-HHmmss>[-n]" and no longer read; where that
// cannot be written they stay where they are and are left out again.
// An entry the storage refuses (full) or the page holds back (another tab has
// the game) stays in memory and is written before the next one, so the
// stored entries keep their order. While writes are held back, only entries
// the receiver has are removed: dropping is the writing tab's business.
class KeyedQueueBackend final : public QueueBackend {
public:
    KeyedQueueBackend(std::unique_ptr<KeyValueStorage> storage, std::string prefix, std::string logName);

    Loaded Load(const Readable& readable) override;
    bool Append(const Entry& entry) override;
    void Forget(size_t count, const std::string& lastId, bool delivered) override;
    std::string Describe() const override;

    // Entries waiting in memory for the storage to take them.
    size_t Unstored() const { return unstored.size(); }
    KeyValueStorage& Storage() { return *storage; }

private:
    std::string Key(uint64_t n) const { return prefix + "." + std::to_string(n); }
    // Writes what waits in memory, oldest first; false when something is still left.
    bool StoreWaiting();
    void SetAside(const std::vector<std::string>& keys, const std::string& text, Loaded& out);

    std::unique_ptr<KeyValueStorage> storage;
    std::string prefix;
    std::string logName;
    std::deque<uint64_t> slots; // the key number of each entry not yet forgotten; 0: not stored yet
    std::deque<Entry> unstored; // the entries of the trailing 0 slots, oldest first
    uint64_t next = 1;
    bool refusedLogged = false;
    bool heldBackLogged = false;
};

} // namespace eng
