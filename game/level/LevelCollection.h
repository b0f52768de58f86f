#pragma once
#include "engine/scene/Template.h"
#include <cstdint>
#include <string>
#include <vector>

// The level templates in play order. Level numbers grow without end and the
// templates repeat after the last one.
class LevelCollection {
public:
    // Filled by the editor or a test; at least one. A collection made by
    // FromFiles leaves it empty and reads its files instead.
    std::vector<eng::Template> levelTemplates;

    // Level files read on demand, in list order and each once, so that a
    // level costs its file only when it is first played. A file that does not
    // read logs its error then and is left out: the levels are the files that
    // read, in their order, exactly as if all had been read at start.
    // source names the list in the log line that counts the files left out.
    static LevelCollection FromFiles(std::vector<std::string> files, std::string source = {});

    // Level 1 is the first template; level count + 1 is the first again.
    // Numbers below 1 never reach here; an empty collection gives an empty template.
    const eng::Template& GetLevelTemplate(int32_t level) const;

    // Reads files in order until one reads (start-up wants to know that some
    // level does). The errors of the files that did not read go to faults
    // instead of the log. True when some file has read.
    bool ReadUntilOneReads(std::string& faults) const;

    // The levels listed: the files given, or the templates.
    size_t ListedCount() const { return files.empty() ? levelTemplates.size() : files.size(); }

private:
    // Reads the next unread file; false when every file has been read.
    bool ReadNext(std::string* fault) const;

    std::vector<std::string> files;
    std::string source;
    // Lazy reading behind the const lookups the game makes.
    mutable std::vector<eng::Template> read; // the files that read, in order
    mutable size_t nextFile = 0;
    mutable size_t skipped = 0;
};
