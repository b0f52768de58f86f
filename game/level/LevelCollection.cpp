#include "game/level/LevelCollection.h"
#include "engine/core/Log.h"
#include "game/level/LevelTemplateReader.h"
#include <filesystem>

LevelCollection LevelCollection::FromFiles(std::vector<std::string> files) {
    LevelCollection c;
    for (const std::string& f : files) c.levelTemplates.emplace_back(std::filesystem::path(f).stem().string(), nullptr);
    c.states.assign(files.size(), State::Unread);
    c.errors.resize(files.size());
    c.files = std::move(files);
    return c;
}

bool LevelCollection::Read(size_t index, std::string* error) const {
    if (index >= files.size()) return index < levelTemplates.size() && levelTemplates[index];
    if (states[index] == State::Unread) {
        LevelTemplateReader::Result r = LevelTemplateReader::ReadFile(files[index]);
        if (r.ok()) {
            levelTemplates[index] = std::move(r.level);
            states[index] = State::Good;
        } else {
            if (!error) eng::Log::Error(r.error);
            errors[index] = std::move(r.error);
            states[index] = State::Bad;
        }
    }
    if (error) *error = errors[index];
    return states[index] == State::Good;
}

const eng::Template& LevelCollection::GetLevelTemplate(int32_t level) const {
    static const eng::Template none;
    if (levelTemplates.empty()) return none;
    // 64-bit so that level - 1 cannot overflow; the double mod keeps stray values in range.
    const int64_t count = static_cast<int64_t>(levelTemplates.size());
    const int64_t index = ((static_cast<int64_t>(level) - 1) % count + count) % count;
    if (files.empty()) return levelTemplates[static_cast<size_t>(index)];
    for (int64_t k = 0; k < count; ++k) {
        const size_t i = static_cast<size_t>((index + k) % count);
        if (Read(i)) return levelTemplates[i];
    }
    return none;
}
