#include "game/level/LevelCollection.h"

const eng::Template& LevelCollection::GetLevelTemplate(int32_t level) const {
    static const eng::Template none;
    if (levelTemplates.empty()) return none;
    // 64-bit so that level - 1 cannot overflow; the double mod keeps stray values in range.
    const int64_t count = static_cast<int64_t>(levelTemplates.size());
    const int64_t index = ((static_cast<int64_t>(level) - 1) % count + count) % count;
    return levelTemplates[static_cast<size_t>(index)];
}
