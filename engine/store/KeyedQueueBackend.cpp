/*
 * Stores queue entries under numbered keys while slots mirrors the queue in memory. Numbers of
 * stored entries come first in slots and zeros last, and unstored holds exactly the entries behind
 * those zeros, in the same order. Load rebuilds both and moves next past the numbers it saw, so it
 * belongs before the first Append. Append adds to both and StoreWaiting turns zeros into key
 * numbers. Forget takes entries off the front by count alone, so the caller must finish them in
 * queue order.
 */
#include "engine/store/KeyedQueueBackend.h"
#include "engine/core/Log.h"
#include "engine/store/UtcStamp.h"
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace eng {

namespace {

// A key suffix the queue itself writes: a decimal number from 1, no leading zero.
bool EntryNumber(const std::string& suffix, uint64_t& n) {
    // Eighteen digits fit in 64 bits, so the sum below cannot overflow. "007" is refused because
    // Key(7) would name a different key.
    if (suffix.empty() || suffix.size() > 18 || suffix[0] == '0') return false;
    n = 0;
    for (char c : suffix) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Only the first tab separates: "a7", tab, "x", tab, "y" gives the id "a7" and a text that keeps
// its own tab. On failure e is left untouched.
bool ParseEntry(const std::string& value, QueueBackend::Entry& e) {
    const size_t tab = value.find('\t');
    if (tab == 0 || tab == std::string::npos || value.find_first_of("\r\n") != std::string::npos) return false;
    e.id = value.substr(0, tab);
    e.text = value.substr(tab + 1);
    return true;
}

} // namespace

KeyedQueueBackend::KeyedQueueBackend(std::unique_ptr<KeyValueStorage> s, std::string p, std::string n)
    : storage(std::move(s)), prefix(std::move(p)), logName(std::move(n)) {}

std::string KeyedQueueBackend::Describe() const { return storage->Describe() + " \"" + prefix + ".<n>\""; }

QueueBackend::Loaded KeyedQueueBackend::Load(const Readable& readable) {
    Loaded out;
    slots.clear();
    unstored.clear();
    const std::string head = prefix + ".";
    std::vector<std::pair<uint64_t, std::string>> numbered;
    std::vector<std::string> bad;
    for (std::string& key : storage->Keys(head)) {
        const std::string suffix = key.substr(head.size());
        // Entries set aside earlier share the prefix; without this they would be set aside again
        // on each load.
        if (suffix.rfind("corrupt-", 0) == 0) continue;
        uint64_t n = 0;
        if (EntryNumber(suffix, n)) {
            // Counted before the value is read, so even the number of an unreadable entry is not
            // given out again.
            next = std::max(next, n + 1);
            numbered.emplace_back(n, std::move(key));
        } else {
            bad.push_back(std::move(key));
        }
    }
    // Keys come in no order. Sorting by number puts 9 before 10, where sorting the key text would
    // not.
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [n, key] : numbered) {
        std::string value;
        const auto got = storage->Get(key, value);
        if (got == KeyValueStorage::GetResult::Missing) continue; // gone since it was listed
        Entry e;
        if (got == KeyValueStorage::GetResult::Found && ParseEntry(value, e) && (!readable || readable(e))) {
            out.entries.push_back(std::move(e));
            slots.push_back(n);
        } else {
            bad.push_back(key);
        }
    }
    out.unreadable = bad.size();
    if (!bad.empty()) {
        nlohmann::json kept = nlohmann::json::object();
        for (const auto& key : bad) {
            std::string value;
            if (storage->Get(key, value) != KeyValueStorage::GetResult::Found) value.clear();
            kept[key] = value;
        }
        // The replace handler keeps dump from throwing when a value is not valid UTF-8.
        SetAside(bad, kept.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), out);
    }
    return out;
}

void KeyedQueueBackend::SetAside(const std::vector<std::string>& keys, const std::string& text, Loaded& out) {
    // Remove works even while writes are held back, so this check is what keeps the keys in place
    // then.
    if (!storage->MayWrite()) return;
    const std::string base = prefix + ".corrupt-" + UtcStamp();
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        std::string taken;
        if (storage->Get(name, taken) != KeyValueStorage::GetResult::Missing) continue;
        if (storage->Set(name, text) != KeyValueStorage::SetResult::Stored) return;
        // The originals go only after the copy is stored; a crash in between leaves duplicates
        // rather than a loss.
        for (const auto& key : keys) storage->Remove(key);
        out.keptAside = name;
        return;
    }
}

bool KeyedQueueBackend::StoreWaiting() {
    while (!unstored.empty()) {
        std::string taken;
        while (storage->Get(Key(next), taken) != KeyValueStorage::GetResult::Missing) ++next;
        const Entry& e = unstored.front();
        const auto result = storage->Set(Key(next), e.id + "\t" + e.text);
        if (result != KeyValueStorage::SetResult::Stored) {
            // Each kind of refusal is logged once until a record is stored again, so a full
            // storage does not log every append.
            if (result == KeyValueStorage::SetResult::HeldBack && !heldBackLogged) {
                heldBackLogged = true;
                Log::Warning(logName + ": the page holds writes to " + Describe() +
                             " back (the game is open in another tab); records are kept in memory only");
            } else if (result == KeyValueStorage::SetResult::Refused && !refusedLogged) {
                refusedLogged = true;
                Log::Warning(logName + ": " + Describe() + " refused a record (full or disabled); " +
                             std::to_string(unstored.size()) + " record(s) kept in memory until it takes them");
            }
            // Stopping at the first refusal keeps the order, even if a later, shorter entry would
            // fit.
            return false;
        }
        // This is the first zero slot: with 5 slots and 2 unstored, index 3. It must be computed
        // before pop_front shrinks unstored.
        slots[slots.size() - unstored.size()] = next++;
        unstored.pop_front();
        if (refusedLogged || heldBackLogged) {
            refusedLogged = heldBackLogged = false;
            Log::Info(logName + ": " + Describe() + " takes records again");
        }
    }
    return true;
}

// False means that the entry waits in memory, not that it is lost; a later Append or Forget tries
// again.
bool KeyedQueueBackend::Append(const Entry& e) {
    slots.push_back(0);
    unstored.push_back(e);
    return StoreWaiting();
}

void KeyedQueueBackend::Forget(size_t count, const std::string&, bool delivered) {
    // A delivered entry left in storage would be loaded and sent again, so it is removed even
    // while writes are held back.
    const bool mayRemove = delivered || storage->MayWrite();
    for (; count > 0 && !slots.empty(); --count) {
        const uint64_t n = slots.front();
        slots.pop_front();
        // With slots 7, 8, 0, 0 and a count of 3, keys 7 and 8 are removed and one waiting entry
        // is dropped, leaving a single 0.
        if (n == 0) unstored.pop_front(); // every slot is unstored once the first is
        else if (mayRemove) storage->Remove(Key(n));
    }
    // The removals may have made room for what is waiting.
    if (!unstored.empty()) StoreWaiting();
}

} // namespace eng
