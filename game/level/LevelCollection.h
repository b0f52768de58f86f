#pragma once
#include "engine/scene/Template.h"
#include <cstdint>
#include <string>
#include <vector>

// The level templates in play order. Level numbers grow without end and the
// templates repeat after the last one.
class LevelCollection {
public:
    // At least one. A collection made by FromFiles holds one entry per file,
    // filled in when the file is first asked for.
    mutable std::vector<eng::Template> levelTemplates;

    // Level files read on demand: only the list is taken now. A file that
    // does not read logs its error when first asked for, and its level plays
    // the next file of the list that reads (an empty template when none does).
    static LevelCollection FromFiles(std::vector<std::string> files);

    // Level 1 is the first template; level count + 1 is the first again.
    // Numbers below 1 never reach here; an empty collection gives an empty template.
    const eng::Template& GetLevelTemplate(int32_t level) const;

    // Reads the entry's file now if it has not been read (for start-up, which
    // wants to know that some level reads). A file's error goes to error when
    // given, else to the log, on the first read only.
    bool Read(size_t index, std::string* error = nullptr) const;

private:
    enum class State : uint8_t { Unread, Good, Bad };
    std::vector<std::string> files;
    mutable std::vector<State> states;
    mutable std::vector<std::string> errors;
};
