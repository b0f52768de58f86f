#pragma once
#include <nlohmann/json.hpp>
#include <string>

// Writes a level file whole or not at all: the text goes to a temporary file
// beside the target, which replaces the target only once it is complete, so a
// failed import never leaves an existing level truncated or empty.
class LevelFileWriter {
public:
    // Text that is not UTF-8 (a Latin-1 title, an id from an old editor) is
    // read as Latin-1, which keeps every byte: ASCII stays, other bytes become
    // the characters they stand for there.
    static std::string ToUtf8(const std::string& text);
    static bool IsUtf8(const std::string& text);
    // Every string and key of the value through ToUtf8.
    static nlohmann::json WithUtf8Text(const nlohmann::json& value);
    // The level as indented JSON text, its strings made UTF-8.
    static std::string Text(const nlohmann::json& level);
    // False, with `error` set and the target untouched, when anything fails.
    static bool Write(const std::string& path, const std::string& text, std::string& error);
};
