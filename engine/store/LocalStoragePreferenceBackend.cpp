// Web build only: the desktop keeps its store in a file.
#if defined(__EMSCRIPTEN__)
#include "engine/store/LocalStoragePreferenceBackend.h"
#include "engine/core/Log.h"
#include "engine/store/UtcStamp.h"

namespace eng {

LocalStoragePreferenceBackend::LocalStoragePreferenceBackend(std::string k) : key(std::move(k)) {}

// Missing and Failed must stay distinct: PreferenceStore starts empty without a log line on
// Missing, but tries to move the text aside on Failed.
PreferenceBackend::ReadStatus LocalStoragePreferenceBackend::Read(std::string& text) {
    switch (storage.Get(key, text)) {
    case KeyValueStorage::GetResult::Found: return ReadStatus::Found;
    case KeyValueStorage::GetResult::Missing: return ReadStatus::Missing;
    case KeyValueStorage::GetResult::Failed: break;
    }
    return ReadStatus::Failed;
}

bool LocalStoragePreferenceBackend::Write(const std::string& text) {
    const KeyValueStorage::SetResult result = storage.Set(key, text);
    // The flag is never cleared, so this message appears once per backend object. The write still
    // returns false, which leaves the store dirty for a later save.
    if (result == KeyValueStorage::SetResult::HeldBack && !heldBack) {
        heldBack = true;
        Log::Warning("PreferenceStore: the page holds writes to " + Describe() +
                     " back (the game is open in another tab); this tab saves nothing");
    }
    return result == KeyValueStorage::SetResult::Stored;
}

// Copied to a free name, then removed: the text stays where it was unless the copy is whole.
std::optional<std::string> LocalStoragePreferenceBackend::KeepAside() {
    if (!storage.MayWrite()) return std::nullopt;
    std::string text, taken;
    if (storage.Get(key, text) != KeyValueStorage::GetResult::Found) return std::nullopt;
    const std::string base = key + ".corrupt-" + UtcStamp();
    // Tries the stamped name, then the same name with -1 up to -99, so two texts set aside in the
    // same second get different names.
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        const KeyValueStorage::GetResult there = storage.Get(name, taken);
        // A failed lookup does not show that the name is free, so the search ends here instead of
        // risking an overwrite of an earlier copy.
        if (there == KeyValueStorage::GetResult::Failed) return std::nullopt;
        if (there == KeyValueStorage::GetResult::Found) continue;
        if (storage.Set(name, text) != KeyValueStorage::SetResult::Stored) return std::nullopt;
        storage.Remove(key);
        return name;
    }
    return std::nullopt;
}

std::string LocalStoragePreferenceBackend::Describe() const { return "localStorage \"" + key + "\""; }

} // namespace eng
#endif
