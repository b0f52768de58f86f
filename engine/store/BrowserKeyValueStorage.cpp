// Web build only: the desktop keeps its queues in files.
#if defined(__EMSCRIPTEN__)
#include "engine/store/BrowserKeyValueStorage.h"
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

namespace {

// 1: found (text in *out, to be freed), 0: missing, -1: unreadable.
EM_JS(int, sb_kv_get, (const char* key, char** out), {
    try {
        var value = window.localStorage.getItem(UTF8ToString(key));
        // Only a missing key gives null; a stored empty string goes on and is reported as found.
        if (value === null) return 0;
        // The UTF-8 length leaves out the terminator, hence the extra byte: "é" needs 3.
        var size = lengthBytesUTF8(value) + 1;
        var ptr = _malloc(size);
        if (!ptr) return -1;
        stringToUTF8(value, ptr, size);
        // HEAPU32 is indexed in 4-byte units, so byte address 1024 is element 256.
        HEAPU32[out >> 2] = ptr;
        return 1;
    } catch (e) {
        return -1;
    }
});

EM_JS(int, sb_kv_may_write, (), {
    try {
        // A page that defines no hook allows writing; a hook that throws counts as a no.
        return !window.sbMayWriteStorage || window.sbMayWriteStorage() ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// 1: stored, 0: refused, 2: held back.
EM_JS(int, sb_kv_set, (const char* key, const char* text, int length), {
    try {
        if (window.sbMayWriteStorage && !window.sbMayWriteStorage()) return 2;
        // setItem throws when the quota is full, which ends as 0. The text is read up to length
        // bytes or the first zero byte.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text, length));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, sb_kv_remove, (const char* key), {
    try {
        // Removing a key that does not exist is not an error, so it also returns 1.
        window.localStorage.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});

// The keys as a JSON array (to be freed), or null when the storage cannot be read.
EM_JS(char*, sb_kv_keys, (const char* prefix), {
    try {
        var p = UTF8ToString(prefix);
        var storage = window.localStorage;
        var keys = [];
        for (var i = 0; i < storage.length; ++i) {
            var k = storage.key(i);
            // Searching backwards from index 0 can match only at the start, which makes this a
            // prefix test. An empty prefix matches every key.
            if (k !== null && k.lastIndexOf(p, 0) === 0) keys.push(k);
        }
        var text = JSON.stringify(keys);
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        if (ptr) stringToUTF8(text, ptr, size);
        return ptr;
    } catch (e) {
        return 0;
    }
});

} // namespace

namespace eng {

// value is written only when the result is Found.
KeyValueStorage::GetResult BrowserKeyValueStorage::Get(const std::string& key, std::string& value) {
    char* text = nullptr;
    const int status = sb_kv_get(key.c_str(), &text);
    if (status == 0) return GetResult::Missing;
    if (status < 0 || !text) return GetResult::Failed;
    value.assign(text);
    std::free(text);
    return GetResult::Found;
}

KeyValueStorage::SetResult BrowserKeyValueStorage::Set(const std::string& key, const std::string& value) {
    const int r = sb_kv_set(key.c_str(), value.data(), static_cast<int>(value.size()));
    return r == 1 ? SetResult::Stored : r == 2 ? SetResult::HeldBack : SetResult::Refused;
}

bool BrowserKeyValueStorage::Remove(const std::string& key) { return sb_kv_remove(key.c_str()) == 1; }

std::vector<std::string> BrowserKeyValueStorage::Keys(const std::string& prefix) {
    std::vector<std::string> out;
    char* text = sb_kv_keys(prefix.c_str());
    if (!text) return out;
    // With exceptions off, bad JSON yields a discarded value that is not an array, so the list
    // stays empty. Callers cannot tell an unreadable storage from one with no matching keys.
    const auto keys = nlohmann::json::parse(text, nullptr, false);
    std::free(text);
    if (keys.is_array())
        for (const auto& k : keys)
            if (k.is_string()) out.push_back(k.get<std::string>());
    return out;
}

bool BrowserKeyValueStorage::PageMayWrite() { return sb_kv_may_write() == 1; }

} // namespace eng
#endif
