#pragma once
#include "game/level/LevelFrame.h"
#include <string>
#include <vector>

class LevelController;

// The level rule set: checks level templates against what the game assumes
// of them and says exactly what is wrong, one message per fault, naming the
// file, the object (by name and by its place in the level's lists) and the
// field. The level reader refuses what it refuses (with the game's options);
// levelcheck and the importer add the authoring rules (frame, icon).
class LevelValidator {
public:
    // Far above what any shipped picture uses, low enough that a level within
    // them loads in well under a second.
    static constexpr size_t kMaxControlPoints = 2000;  // per spline
    static constexpr size_t kMaxSplineSamples = 10000; // per spline: its points per outline or area ring
    static constexpr size_t kMaxStrokes = 2000;        // per level, outlines and decorations cut at corners
    static constexpr size_t kMaxOutlines = 500;        // outline and decoration outline splines per level
    static constexpr size_t kMaxAreas = 100;           // colour splines per level
    static constexpr size_t kMaxCoveragePoints = 1000; // per area
    static constexpr size_t kMaxObjects = 5000;        // per level
    // Level geometry lies within this of the origin (world units).
    static constexpr float kMaxCoordinate = 1e6f;
    // An area narrower than this either way has no texture to paint into.
    static constexpr float kMinAreaSize = 0.01f;

    struct Options {
        // The box every outline, area and decoration must lie in (level units,
        // around the origin): what the play camera can reach and frame.
        float halfWidth = LevelFrame::kHalfWidth;
        float halfHeight = LevelFrame::kHalfHeight;
        bool checkFrame = true;
        bool requireIcon = true;

        // What the game itself refuses: everything that cannot play, not the
        // authoring rules.
        static Options ForGame() {
            Options o;
            o.checkFrame = false;
            o.requireIcon = false;
            return o;
        }
    };

    // A level file: read, instantiated and checked. Needs no engine of its own
    // (one is made for the check when the thread has none).
    static std::vector<std::string> CheckLevelFile(const std::string& path, const Options& options);
    // Level JSON in memory; `file` names it and baseDir resolves its images.
    static std::vector<std::string> CheckLevelText(const std::string& text, const std::string& file,
                                                   const std::string& baseDir, const Options& options);
    // A live template instance; `file` names it in the messages.
    static std::vector<std::string> CheckLevel(const LevelController& level, const std::string& file,
                                               const Options& options);
    // The catalogue's own faults (files missing, malformed) and then every level's.
    static std::vector<std::string> CheckCatalogue(const std::string& path, const Options& options);
};
