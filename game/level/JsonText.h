#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// JSON from files the player's device or an author hands us: parsed with a
// nesting limit (deeply nested input would otherwise exhaust the stack of
// whatever walks it recursively later) and described in messages briefly.
class JsonText {
public:
    // Deeper than any level or catalogue needs; shallow enough that every
    // recursive walk of a value (reading, dumping, comparing) stays cheap.
    static constexpr int kMaxDepth = 64;

    // The value, or a discarded value and `error` set: "not valid JSON at line
    // L, column C: ..." or "values nest deeper than 64 levels".
    static nlohmann::json Parse(std::string_view text, std::string& error, int maxDepth = kMaxDepth);
    // At most maxChars characters of the value as JSON ("..." when cut),
    // whatever the value's size or depth; bytes that are not UTF-8 are replaced.
    static std::string Describe(const nlohmann::json& value, size_t maxChars = 60);
    // A key of the file for a message: as written when it is short plain text,
    // else quoted and cut as Describe does, so that no key breaks a message
    // into lines (each fault is one line) or fills it.
    static std::string Key(std::string_view key, size_t maxChars = 60);
};
