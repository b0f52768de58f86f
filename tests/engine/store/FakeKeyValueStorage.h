#pragma once
#include "engine/store/KeyValueStorage.h"
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace storetest {

// A key-value storage in a map that outlives its users (a page reload makes a
// new backend over the same map), with the browser's refusals on request.
struct FakeStorageState {
    std::map<std::string, std::string> items;
    size_t capacity = SIZE_MAX;       // characters of keys and values, as a browser counts its quota
    bool heldBack = false;            // another tab has the game
    std::set<std::string> unreadable; // keys whose reads fail
    int sets = 0;

    size_t Used() const {
        size_t n = 0;
        for (const auto& [k, v] : items) n += k.size() + v.size();
        return n;
    }
};

class FakeKeyValueStorage final : public eng::KeyValueStorage {
public:
    explicit FakeKeyValueStorage(std::shared_ptr<FakeStorageState> s) : state(std::move(s)) {}

    GetResult Get(const std::string& key, std::string& value) override {
        if (state->unreadable.count(key)) return GetResult::Failed;
        const auto it = state->items.find(key);
        if (it == state->items.end()) return GetResult::Missing;
        value = it->second;
        return GetResult::Found;
    }
    SetResult Set(const std::string& key, const std::string& value) override {
        if (state->heldBack) return SetResult::HeldBack;
        const auto it = state->items.find(key);
        const size_t old = it == state->items.end() ? 0 : key.size() + it->second.size();
        if (state->Used() - old + key.size() + value.size() > state->capacity) return SetResult::Refused;
        state->items[key] = value;
        ++state->sets;
        return SetResult::Stored;
    }
    bool Remove(const std::string& key) override {
        state->items.erase(key);
        return true;
    }
    std::vector<std::string> Keys(const std::string& prefix) override {
        std::vector<std::string> out;
        // Reversed, so that nothing relies on the storage's own order.
        for (auto it = state->items.rbegin(); it != state->items.rend(); ++it)
            if (it->first.rfind(prefix, 0) == 0) out.push_back(it->first);
        return out;
    }
    bool MayWrite() override { return !state->heldBack; }
    std::string Describe() const override { return "fake storage"; }

private:
    std::shared_ptr<FakeStorageState> state;
};

} // namespace storetest
