#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

// A list of callbacks a control tells. Listeners added while it is telling
// run from the next time on; clearing the list while it is telling stops the
// rest. Telling allocates nothing.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { listeners.push_back(std::make_shared<Listener>(std::move(listener))); }
    void RemoveAllListeners() {
        listeners.clear();
        ++epoch;
    }
    size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args) {
        const size_t n = listeners.size();
        const uint32_t at = epoch;
        for (size_t i = 0; i < n && i < listeners.size() && at == epoch; ++i) {
            const std::shared_ptr<Listener> keep = listeners[i]; // survives its own removal
            if (*keep) (*keep)(args...);
        }
    }

private:
    std::vector<std::shared_ptr<Listener>> listeners;
    uint32_t epoch = 0;
};

} // namespace eng
