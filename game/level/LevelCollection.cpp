#include "game/level/LevelCollection.h"
#include "engine/core/Log.h"
#include "game/level/LevelTemplateReader.h"

LevelCollection LevelCollection::FromFiles(std::vector<std::string> files, std::string source) {
    LevelCollection c;
    c.files = std::move(files);
    c.source = std::move(source);
    return c;
}

bool LevelCollection::ReadNext(std::string* fault) const {
    if (nextFile >= files.size()) return false;
    LevelTemplateReader::Result r = LevelTemplateReader::ReadFile(files[nextFile++]);
    if (r.ok()) {
        read.push_back(std::move(r.level));
    } else {
        ++skipped;
        if (fault) *fault += (fault->empty() ? "" : "\n") + r.error;
        else eng::Log::Error(r.error);
    }
    if (nextFile == files.size() && skipped > 0 && !read.empty())
        eng::Log::Error((source.empty() ? std::string("levels") : source) + ": " + std::to_string(skipped) + " of " +
                        std::to_string(files.size()) + " levels skipped; playing the other " +
                        std::to_string(read.size()));
    return true;
}

bool LevelCollection::ReadUntilOneReads(std::string& faults) const {
    while (read.empty() && ReadNext(&faults)) {}
    return !read.empty() || !levelTemplates.empty();
}

const eng::Template& LevelCollection::GetLevelTemplate(int32_t level) const {
    static const eng::Template none;
    // 64-bit so that level - 1 cannot overflow.
    const int64_t k = static_cast<int64_t>(level) - 1;
    const std::vector<eng::Template>* list = &levelTemplates;
    if (!files.empty()) {
        // Level k + 1 is the (k + 1)-th file that reads; only a number beyond
        // the files that read needs every file read, to know the count.
        while ((k < 0 || static_cast<int64_t>(read.size()) <= k) && ReadNext(nullptr)) {}
        list = &read;
    }
    if (list->empty()) return none;
    // The double mod keeps stray values in range.
    const int64_t count = static_cast<int64_t>(list->size());
    return (*list)[static_cast<size_t>((k % count + count) % count)];
}
