#pragma once
#include "engine/scene/Template.h"
#include <string>
#include <string_view>

// Reads a level file (JSON, see docs/levels.md) into a template whose tree
// carries a LevelController at its root. Everything is checked when the file
// is read: a bad file gives an error naming the file, the JSON path of the
// field and the offending value, and no template. Nothing is thrown.
class LevelTemplateReader {
public:
    struct Result {
        eng::Template level; // empty unless ok()
        std::string name;    // the level's name (the file's stem when it sets none)
        std::string error;   // "file: path.to.field: what is wrong"
        bool ok() const { return error.empty(); }
    };

    // Image paths in the file are relative to the file's own folder.
    static Result ReadFile(const std::string& path);
    // fileName names the source in messages; image paths resolve against baseDir.
    static Result ReadText(std::string_view text, const std::string& fileName, const std::string& baseDir);
};
