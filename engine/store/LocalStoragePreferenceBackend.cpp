// Web build only: the desktop keeps its store in a file.
#if defined(__EMSCRIPTEN__)
#include "engine/store/LocalStoragePreferenceBackend.h"
#include "engine/core/Log.h"
#include <cstdlib>
#include <ctime>
#include <emscripten/emscripten.h>

namespace {

// Each call answers a storage that throws (disabled, private mode, quota)
// with a failure instead of an exception.

// 1: found (text in *out, to be freed), 0: missing, -1: unreadable.
EM_JS(int, sb_storage_get, (const char* key, char** out), {
    try {
        var value = window.localStorage.getItem(UTF8ToString(key));
        if (value === null) return 0;
        var size = lengthBytesUTF8(value) + 1;
        var ptr = _malloc(size);
        if (!ptr) return -1;
        stringToUTF8(value, ptr, size);
        HEAPU32[out >> 2] = ptr;
        return 1;
    } catch (e) {
        return -1;
    }
});

// The page may hold writes back (window.sbMayWriteStorage answers false while
// another tab of the same storage has the game): 2.
EM_JS(int, sb_storage_set, (const char* key, const char* text, int length), {
    try {
        if (window.sbMayWriteStorage && !window.sbMayWriteStorage()) return 2;
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text, length));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Copies the text under `from` to `to` (which must be free) and removes `from`.
// 1: moved, 0: `to` is taken, -1: failed (the text stays under `from`).
EM_JS(int, sb_storage_move, (const char* from, const char* to), {
    try {
        if (window.sbMayWriteStorage && !window.sbMayWriteStorage()) return -1;
        var storage = window.localStorage;
        var f = UTF8ToString(from);
        var t = UTF8ToString(to);
        if (storage.getItem(t) !== null) return 0;
        var value = storage.getItem(f);
        if (value === null) return -1;
        storage.setItem(t, value);
        storage.removeItem(f);
        return 1;
    } catch (e) {
        return -1;
    }
});

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

} // namespace

namespace eng {

LocalStoragePreferenceBackend::LocalStoragePreferenceBackend(std::string k) : key(std::move(k)) {}

PreferenceBackend::ReadStatus LocalStoragePreferenceBackend::Read(std::string& text) {
    char* value = nullptr;
    const int status = sb_storage_get(key.c_str(), &value);
    if (status == 0) return ReadStatus::Missing;
    if (status < 0 || !value) return ReadStatus::Failed;
    text.assign(value);
    std::free(value);
    return ReadStatus::Found;
}

bool LocalStoragePreferenceBackend::Write(const std::string& text) {
    const int result = sb_storage_set(key.c_str(), text.data(), static_cast<int>(text.size()));
    if (result == 2 && !heldBack) {
        heldBack = true;
        Log::Warning("PreferenceStore: the page holds writes to " + Describe() +
                     " back (the game is open in another tab); this tab saves nothing");
    }
    return result == 1;
}

std::optional<std::string> LocalStoragePreferenceBackend::KeepAside() {
    const std::string base = key + ".corrupt-" + UtcStamp();
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        const int moved = sb_storage_move(key.c_str(), name.c_str());
        if (moved == 1) return name;
        if (moved < 0) return std::nullopt;
    }
    return std::nullopt;
}

std::string LocalStoragePreferenceBackend::Describe() const { return "localStorage \"" + key + "\""; }

} // namespace eng
#endif
