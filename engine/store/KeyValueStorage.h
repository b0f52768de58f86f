#pragma once
#include <string>
#include <vector>

namespace eng {

// A flat text-to-text storage with synchronous calls (the browser's
// localStorage on the web; a map in tests). Every call comes from the main thread.
class KeyValueStorage {
public:
    enum class GetResult { Found, Missing, Failed };
    enum class SetResult {
        Stored,
        Refused,  // full, disabled or failing: nothing changed
        HeldBack, // the page holds this tab's writes back (another tab has the game)
    };

    virtual ~KeyValueStorage() = default;

    virtual GetResult Get(const std::string& key, std::string& value) = 0;
    // One key's value replaced whole, or nothing changed.
    virtual SetResult Set(const std::string& key, const std::string& value) = 0;
    // Removes even while writes are held back: callers decide when that is right.
    virtual bool Remove(const std::string& key) = 0;
    // Every key that starts with prefix, in no particular order.
    virtual std::vector<std::string> Keys(const std::string& prefix) = 0;
    // False while the page holds this tab's writes back.
    virtual bool MayWrite() = 0;
    // Names the storage in log lines.
    virtual std::string Describe() const = 0;
};

} // namespace eng
