#pragma once
#include "game/level/LevelFrame.h"
#include <string>
#include <vector>

class LevelController;

// Checks level templates against what the game assumes of them and says
// exactly what is wrong: one message per fault, naming the file, the object
// (by name and by its place in the level's lists) and the field.
class LevelValidator {
public:
    struct Options {
        // The box every outline, area and decoration must lie in (level units,
        // around the origin): what the play camera can reach and frame.
        float halfWidth = LevelFrame::kHalfWidth;
        float halfHeight = LevelFrame::kHalfHeight;
        bool requireIcon = true;
    };

    // A level file: read, instantiated and checked. Needs no engine of its own
    // (one is made for the check when the thread has none).
    static std::vector<std::string> CheckLevelFile(const std::string& path, const Options& options);
    // Level JSON in memory; `file` names it and baseDir resolves its images.
    static std::vector<std::string> CheckLevelText(const std::string& text, const std::string& file, const std::string& baseDir,
                                                   const Options& options);
    // A live template instance; `file` names it in the messages.
    static std::vector<std::string> CheckLevel(const LevelController& level, const std::string& file, const Options& options);
    // The catalogue's own faults (files missing, malformed) and then every level's.
    static std::vector<std::string> CheckCatalogue(const std::string& path, const Options& options);
};
