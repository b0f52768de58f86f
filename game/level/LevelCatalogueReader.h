#pragma once
#include "game/level/LevelCollection.h"
#include <string>
#include <vector>

// Reads the catalogue (JSON: the level files in play order, see docs/levels.md)
// and every level it lists. Every fault, in the catalogue or in one of its
// levels, is reported, one line per fault; a level that does not read is
// left out and the others keep their order, so the game starts while at
// least one level is good.
class LevelCatalogueReader {
public:
    struct Result {
        LevelCollection collection;
        std::vector<std::string> files; // the level files as paths, in play order (also when faulty)
        std::vector<std::string> names; // each level's name, for the files that read (the collection's order)
        std::string error;              // all faults, one per line
        bool ok() const { return error.empty(); }
    };

    // Level file names resolve against the catalogue's folder. With readLevels
    // false only the list is read (tools that check the files one by one).
    static Result ReadFile(const std::string& path, bool readLevels = true);
};
