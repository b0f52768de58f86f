#pragma once
#include "engine/scene/Template.h"
#include "game/level/LevelValidator.h"
#include <string>
#include <string_view>
#include <vector>

// Reads a level file (JSON, see docs/levels.md) into a template whose tree
// carries a LevelController at its root. Everything is checked when the file
// is read, the format and then the level rule set (LevelValidator, with the
// game's options unless told otherwise): a bad file gives an error naming the
// file, the JSON path of the field or the object, and the offending value,
// and no template. Nothing is thrown.
class LevelTemplateReader {
public:
    struct Result {
        eng::Template level;             // empty unless ok()
        std::string name;                // the level's name (the file's stem when it sets none)
        std::string error;               // "file: path.to.field: what is wrong" (the first of faults)
        std::vector<std::string> faults; // every rule the level breaks; empty for a format error
        bool ok() const { return error.empty(); }
    };

    // Image paths in the file are relative to the file's own folder.
    static Result ReadFile(const std::string& path,
                           const LevelValidator::Options& rules = LevelValidator::Options::ForGame());
    // fileName names the source in messages; image paths resolve against baseDir.
    static Result ReadText(std::string_view text, const std::string& fileName, const std::string& baseDir,
                           const LevelValidator::Options& rules = LevelValidator::Options::ForGame());
};
