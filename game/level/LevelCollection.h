#pragma once
#include "engine/scene/Template.h"
#include <cstdint>
#include <vector>

// The level templates in play order. Level numbers grow without end and the
// templates repeat after the last one.
class LevelCollection {
public:
    std::vector<eng::Template> levelTemplates; // at least one

    // Level 1 is the first template; level count + 1 is the first again.
    // Numbers below 1 never reach here; an empty collection gives an empty template.
    const eng::Template& GetLevelTemplate(int32_t level) const;
};
