#pragma once
#include "engine/store/PreferenceBackend.h"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The process-wide key-value store for small persistent values (ints, floats,
// texts). Values live in memory and reach the backend only at Save(). Each key
// holds one value of one type; reading it as another type gives the default.
// Main thread only.
//
// Backends: memory (the default, nothing persists), a file (UseFile) or any
// PreferenceBackend the platform supplies (browser storage). Switching backend
// replaces the values in memory with what that backend holds.
class PreferenceStore {
public:
    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetString(std::string_view key, std::string value);
    static std::string GetString(std::string_view key, std::string defaultValue = "");
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Every key, in sorted order.
    static std::vector<std::string> Keys();

    // Keeps text that could not be used under "<name>.unreadable-<UTC
    // yyyyMMdd-HHmmss>[-n]", a text key that no later copy takes, and returns
    // that key. A copy already kept with the same text is reused.
    static std::string KeepAside(std::string_view name, std::string text);

    // Flushes to the backend. False (with a log line) when the write failed;
    // the values stay in memory and the next Save tries again.
    static bool Save();

    static void UseMemory();
    // One JSON file, replaced crash-safely on every Save. Reads it now.
    static void UseFile(const std::string& path);
    // UseFile(DataFolder(org, app) + "prefs.json"); memory when there is no folder.
    static void UseDefaultFile(std::string_view org, std::string_view app);
    static void UseBackend(std::unique_ptr<PreferenceBackend> backend);
    static const PreferenceBackend* Backend();

    // The user's data folder for this application, with a trailing slash:
    // $XDG_DATA_HOME/<org>/<app>/ or ~/.local/share/<org>/<app>/ (an empty org
    // is left out). Empty when no home folder is known or a name is not a plain
    // folder name. The folder is not created here.
    static std::string DataFolder(std::string_view org, std::string_view app);

    // The stored text of the current values, and the reverse (for backends and tests).
    static std::string Serialize();
    // False when text is not a JSON object; the values are then left unchanged.
    // Otherwise every readable entry loads, and a section or entry that cannot
    // be read (or a float that is not finite) is kept aside with its original
    // text and one log line.
    static bool Deserialize(const std::string& text);
};

} // namespace eng
