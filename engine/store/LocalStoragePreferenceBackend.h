#pragma once
#include "engine/store/BrowserKeyValueStorage.h"
#include "engine/store/PreferenceBackend.h"
#include <string>

namespace eng {

// Keeps the store's text under one key of the browser's localStorage (web
// build only). One setItem replaces the whole text, so a write is all or
// nothing; a full or disabled storage makes the write fail and the store
// keeps its values for the next save. A text that cannot be read is moved to
// "<key>.corrupt-<UTC yyyyMMdd-HHmmss>[-n]". The page can hold every write back
// (window.sbMayWriteStorage() false: another tab has the game); such a write
// fails, with one log line.
class LocalStoragePreferenceBackend final : public PreferenceBackend {
public:
    explicit LocalStoragePreferenceBackend(std::string key);

    ReadStatus Read(std::string& text) override;
    bool Write(const std::string& text) override;
    std::optional<std::string> KeepAside() override;
    std::string Describe() const override;

    const std::string& Key() const { return key; }

private:
    std::string key;
    BrowserKeyValueStorage storage;
    bool heldBack = false;
};

} // namespace eng
