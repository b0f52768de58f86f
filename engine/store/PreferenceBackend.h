#pragma once
#include <optional>
#include <string>

namespace eng {

// Where the preference store keeps its one serialised text (a file on desktop,
// browser storage on the web). Every call comes from the main thread.
class PreferenceBackend {
public:
    enum class ReadStatus { Found, Missing, Failed };

    virtual ~PreferenceBackend() = default;

    // Found: text holds the stored text. Missing: nothing stored yet.
    // Failed: something is stored but could not be read.
    virtual ReadStatus Read(std::string& text) = 0;
    // Replaces the stored text as one step: afterwards the old or the new
    // text is stored whole, never a mix, whatever happens during the call.
    virtual bool Write(const std::string& text) = 0;
    // Moves the stored text out of the way under a new name so it is neither
    // read again nor overwritten. Returns that name, or nothing on failure.
    virtual std::optional<std::string> KeepAside() = 0;
    // Names the storage in log lines (a path, a storage key).
    virtual std::string Describe() const = 0;
};

} // namespace eng
