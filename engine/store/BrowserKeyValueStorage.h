#pragma once
#include "engine/store/KeyValueStorage.h"

namespace eng {

// The browser's localStorage (web build only). Each call answers a storage
// that throws (disabled, private mode, quota) with a failure instead of an
// exception. Writes first ask the page (window.sbMayWriteStorage(), false
// while another tab has the game) and are held back when it says no.
class BrowserKeyValueStorage final : public KeyValueStorage {
public:
    GetResult Get(const std::string& key, std::string& value) override;
    SetResult Set(const std::string& key, const std::string& value) override;
    bool Remove(const std::string& key) override;
    std::vector<std::string> Keys(const std::string& prefix) override;
    bool MayWrite() override { return PageMayWrite(); }
    std::string Describe() const override { return "localStorage"; }

    // The page's answer (true where the page does not say).
    static bool PageMayWrite();
};

} // namespace eng
