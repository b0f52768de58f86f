/*
 * Reads the list of level files, then each level, gathering faults as lines of text instead of
 * stopping at the first. Faults that leave no usable list end the read early, while a fault in one
 * entry only skips that entry. The result can therefore hold good levels and an error at once, and
 * ok tells only whether there was no fault.
 */
#include "game/level/LevelCatalogueReader.h"
#include "game/level/JsonText.h"
#include "game/level/LevelTemplateReader.h"
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

using nlohmann::json;

namespace {

std::string Describe(const json& v) { return JsonText::Describe(v); }

// The break goes before a line, so the text never ends in an empty one.
void AddError(std::string& all, const std::string& line) {
    if (!all.empty()) all += '\n';
    all += line;
}

bool SafeRelative(const std::string& name) {
    const std::filesystem::path p(name);
    // The root name is tested separately because on Windows a name such as C:a.json counts as
    // relative and still picks a drive.
    if (name.empty() || !p.is_relative() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

} // namespace

LevelCatalogueReader::Result LevelCatalogueReader::ReadFile(const std::string& path, bool readLevels) {
    Result r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = path + ": cannot open the file";
        return r;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string parseError;
    const json root = JsonText::Parse(ss.str(), parseError);
    if (!parseError.empty()) {
        r.error = path + ": " + parseError;
        return r;
    }
    if (!root.is_object()) {
        r.error = path + ": (top level): expected an object, got " + Describe(root);
        return r;
    }
    // Unknown fields are reported but do not stop the read.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "format" && it.key() != "levels")
            AddError(r.error, path + ": " + JsonText::Key(it.key()) + ": unknown field");
    // A missing format is accepted; 1.0 is refused, since it is not stored as an integer.
    if (root.contains("format") && !(root["format"].is_number_integer() && root["format"].get<int64_t>() == 1)) {
        AddError(r.error, path + ": format: expected 1, got " + Describe(root["format"]));
        return r; // a catalogue of another format may mean anything by its list
    }
    if (!root.contains("levels")) {
        AddError(r.error, path + ": levels: missing");
        return r;
    }
    const json& levels = root["levels"];
    if (!levels.is_array() || levels.empty()) {
        AddError(r.error, path + ": levels: expected an array of at least one level file, got " + Describe(levels));
        return r;
    }
    // Empty when the path has no folder, and the names then resolve against the working directory.
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string field = path + ": levels[" + std::to_string(i) + "]";
        if (!levels[i].is_string() || !SafeRelative(levels[i].get<std::string>())) {
            AddError(r.error, field + ": expected a relative level file name, got " + Describe(levels[i]));
            continue;
        }
        const std::string file = (dir / levels[i].get<std::string>()).string();
        // Added before the file is looked for, so a missing or faulty level is still listed.
        r.files.push_back(file);
        if (!std::filesystem::is_regular_file(file)) {
            AddError(r.error, field + ": the file " + file + " does not exist");
            continue;
        }
        // Even without reading the levels, missing files have been reported by now.
        if (!readLevels) continue;
        LevelTemplateReader::Result level = LevelTemplateReader::ReadFile(file);
        if (!level.ok()) {
            AddError(r.error, level.error);
            continue;
        }
        // Name and template are added together and share an index, which may differ from the one
        // in files: if the second of three levels fails, names[1] belongs to files[2].
        r.names.push_back(level.name);
        r.collection.levelTemplates.push_back(std::move(level.level));
    }
    return r;
}
