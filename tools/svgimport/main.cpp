// svgimport: SVG drawings to level templates.
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "game/level/LevelValidator.h"
#include "tools/svgimport/LevelFileWriter.h"
#include "tools/svgimport/SvgDocument.h"
#include "tools/svgimport/SvgLevelBuilder.h"
#include "tools/svgimport/SvgStyle.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Goes to stdout for --help and to stderr when the drawing or the level path is missing. The
// numbers in brackets are plain text, not read from SvgLevelBuilder::Options, so a change of a
// default there has to be repeated here.
const char* kHelp = "usage: svgimport [options] DRAWING.svg -o LEVEL.json\n"
                    "       svgimport --batch RECIPES.json\n"
                    "       svgimport --credits CATALOGUE.json\n"
                    "Turns an SVG drawing into a level template (see docs/levels.md): filled\n"
                    "shapes become colour areas, their visible edges and the stroked paths become\n"
                    "outlines, groups whose id or inkscape:label starts with \"decor\" become\n"
                    "decorations (\"decor-sprite\": drawn into a picture). The result is checked\n"
                    "with the level validator.\n"
                    "  -o, --out FILE        the level file to write\n"
                    "  --name TEXT           the level's name (default: the drawing's title)\n"
                    "  --icon PATH           icon path to write into the level (default icons/<name of the file>.png)\n"
                    "  --palette LIST        first colours of the areas in colouring order: \"#e74c3c,#27ae60\"\n"
                    "  --color-bound         the pencil stays inside the current area while colouring\n"
                    "  --inverse LIST        outline numbers (from 0) traced backwards: \"0,3\"\n"
                    "  --max-outlines N      outlines to trace at most; shorter ones become decoration (10)\n"
                    "  --max-areas N         areas to colour at most; the least visible are left out (8)\n"
                    "  --min-area N          smallest area side in level units (5)\n"
                    "  --source TEXT         where the drawing came from, for the credit\n"
                    "  --license TEXT        its licence, for the credit\n"
                    "  --no-check            write without running the validator\n"
                    "A recipe file is {\"recipes\": [{\"svg\": ..., \"out\": ..., and any of name, icon,\n"
                    "palette, colorBound, inverse, maxOutlines, maxAreas, minArea, source,\n"
                    "license}]}, paths\n"
                    "relative to the recipe file. --credits prints the credits of a catalogue's\n"
                    "levels as Markdown.\n"
                    "Exit code 0 when every level was written and passes the validator.\n";

// Everything one import needs. main fills a single one from the command line, or a fresh one for
// each recipe of a batch.
struct Job {
    std::string svg, out;
    SvgLevelBuilder::Options options;
    // Tells Run to keep options.icon as it is. A flag rather than a test for empty text, so an
    // icon given as "" is kept instead of being replaced by the default.
    bool explicitIcon = false;
    bool check = true;
};

// Appends the numbers of a comma-separated list: "0,3" adds 0 and 3. Empty text succeeds and adds
// nothing, but an empty item in the middle, as in "0,,3", fails with the numbers before it already
// in out.
bool ParseList(const std::string& text, std::vector<int>& out) {
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, ',');) {
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        if (end == item.c_str()) return false;
        out.push_back(static_cast<int>(v));
    }
    return true;
}

// Stops at the first colour that cannot be read. The colours before it stay in out, so a caller
// has to give up the job on false, as both callers do.
bool ParsePalette(const std::string& text, std::vector<eng::Color>& out) {
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, ',');) {
        eng::Color c;
        if (!SvgStyle::ParseColor(item, c)) return false;
        out.push_back(c);
    }
    return true;
}

// Imports one drawing: load, build, write the sprites, check the level, write the level. Each
// failed step prints its reason and returns 1. The job is taken by value because the icon and
// sprite paths are filled in here.
int Run(Job job) {
    SvgDocument doc;
    std::string error;
    if (!SvgDocument::Load(job.svg, doc, error)) {
        std::fprintf(stderr, "%s: %s\n", job.svg.c_str(), error.c_str());
        return 1;
    }
    // For "levels/cat.json" the stem is "cat", which gives the icon "icons/cat.png" and the sprite
    // prefix "sprites/cat". Levels written to the same directory therefore need different file
    // names to keep their sprites apart.
    const std::string stem = fs::path(job.out).stem().string();
    if (!job.explicitIcon) job.options.icon = "icons/" + stem + ".png";
    job.options.spritePrefix = "sprites/" + stem;
    SvgLevelBuilder::Result r = SvgLevelBuilder::Build(doc, job.options);
    // Printed before the result is tested, so a drawing that fails to build still shows its notes.
    for (const std::string& w : r.warnings) std::fprintf(stderr, "%s: note: %s\n", job.svg.c_str(), w.c_str());
    if (!r.ok()) {
        std::fprintf(stderr, "%s: %s\n", job.svg.c_str(), r.error.c_str());
        return 1;
    }
    const fs::path dir = fs::path(job.out).parent_path();
    // A bare file name such as "cat.json" has an empty parent path and needs no directory made.
    if (!dir.empty()) fs::create_directories(dir);
    for (const auto& s : r.sprites) {
        // Sprite paths are relative to the directory of the level file, not to the working
        // directory.
        const fs::path p = dir / s.path;
        fs::create_directories(p.parent_path());
        if (!s.picture->WritePng(p.string())) {
            std::fprintf(stderr, "%s: cannot write %s\n", job.out.c_str(), p.string().c_str());
            return 1;
        }
    }
    // dump throws on a string that is not valid UTF-8, so both dump calls below work on what
    // WithUtf8Text returns and not on r.level.
    const json level = LevelFileWriter::WithUtf8Text(r.level);
    // Checked before anything is replaced: a level that breaks the rules
    // leaves the file as it was.
    if (job.check) {
        LevelValidator::Options check;
        check.requireIcon = false; // the contact sheet draws the icon afterwards
        // Only this copy loses its icon; the file is written from level, which keeps it.
        json unchecked = level;
        unchecked.erase("icon");
        const std::vector<std::string> faults =
            LevelValidator::CheckLevelText(unchecked.dump(), job.out, dir.string(), check);
        for (const std::string& f : faults) std::printf("%s\n", f.c_str());
        if (!faults.empty()) {
            std::fprintf(stderr, "%s: not written: the level breaks the rules above\n", job.out.c_str());
            return 1;
        }
    }
    std::string writeError;
    // dump(1) breaks the text into lines, indented by one space for each level of nesting.
    if (!LevelFileWriter::Write(job.out, level.dump(1) + "\n", writeError)) {
        std::fprintf(stderr, "%s: %s\n", job.out.c_str(), writeError.c_str());
        return 1;
    }
    std::printf("%s: %d outlines, %d areas, %d decor outlines, %d decor areas, %zu sprites\n", job.out.c_str(),
                r.outlineCount, r.areaCount, r.decorOutlineCount, r.decorAreaCount, r.sprites.size());
    return 0;
}

// Nothing the drawing holds may abort the tool: any failure is one line.
int RunGuarded(const Job& job) {
    // The file system and JSON calls in Run report some failures by throwing. Turning these into
    // the result 1 lets a batch count the failure and go on with its next recipe.
    try {
        return Run(job);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot import: %s\n", job.svg.c_str(), e.what());
        return 1;
    }
}

bool ReadJson(const std::string& path, json& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // With exceptions switched off, malformed text gives a discarded value instead of a throw. out
    // is overwritten in that case too, so it must not be used after false.
    out = json::parse(in, nullptr, false);
    return !out.is_discarded();
}

// Prints a Markdown table with one row for each catalogue level that names an author in its
// credit. The entries of "levels" are file paths relative to the catalogue.
int Credits(const std::string& catalogue) {
    json cat;
    if (!ReadJson(catalogue, cat) || !cat.contains("levels")) {
        std::fprintf(stderr, "%s: not a catalogue\n", catalogue.c_str());
        return 1;
    }
    std::printf("# Credits\n\nThe level pictures below are public-domain drawings from the Open Clip Art\n"
                "Library (Debian's openclipart-svg package), turned into levels with svgimport.\n"
                "Levels not listed were drawn for this game.\n\n| Level | Picture | Title | Author | Source "
                "|\n|---|---|---|---|---|\n");
    const fs::path dir = fs::path(catalogue).parent_path();
    int n = 0;
    for (const json& f : cat["levels"]) {
        // Counted before the entry can be skipped, so the number is the level's place in the
        // catalogue: if the second of three levels has no credit, the rows are numbered 1 and 3.
        ++n;
        json level;
        if (!f.is_string() || !ReadJson((dir / f.get<std::string>()).string(), level)) continue;
        // contains is false for anything but an object, so testing "credit" first keeps the []
        // lookup from adding a null member or throwing on a file that holds, say, an array.
        if (!level.contains("credit") || !level["credit"].contains("author")) continue;
        const json& c = level["credit"];
        std::printf("| %d | %s | %s | %s | %s |\n", n, level.value("name", std::string()).c_str(),
                    c.value("title", std::string()).c_str(), c.value("author", std::string()).c_str(),
                    c.value("source", std::string()).c_str());
    }
    return 0;
}

} // namespace

// Reads the options, then runs one mode: --credits goes before --batch, and --batch before a
// single drawing. The exit code is 2 for a bad command line or recipe file and 1 for a failed
// import or an unreadable catalogue.
int main(int argc, char** argv) {
    eng::Log::SetQuiet(true);
    Job job;
    std::string batch, credits;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the current option and moves the loop's own index past it, so
        // the value is not read as an option next. A value may start with a dash; a missing one
        // ends the program.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "svgimport: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "-o" || a == "--out") job.out = next();
        else if (a == "--name") {
            job.options.name = next();
            // Command-line bytes can be in any encoding, while JSON text has to be UTF-8, so a bad
            // name is refused before a drawing is loaded.
            if (!LevelFileWriter::IsUtf8(job.options.name)) {
                std::fprintf(stderr, "svgimport: --name is not UTF-8 text\n");
                return 2;
            }
        } else if (a == "--icon") {
            job.options.icon = next();
            job.explicitIcon = true;
        } else if (a == "--palette") {
            if (!ParsePalette(next(), job.options.palette)) {
                std::fprintf(stderr, "svgimport: --palette needs colours like \"#e74c3c,#27ae60\"\n");
                return 2;
            }
        } else if (a == "--color-bound") job.options.colorBound = true;
        else if (a == "--inverse") {
            if (!ParseList(next(), job.options.inverseOutlines)) {
                std::fprintf(stderr, "svgimport: --inverse needs numbers like \"0,3\"\n");
                return 2;
            }
        } else if (a == "--max-outlines") job.options.maxOutlines = std::atoi(next().c_str());
        else if (a == "--max-areas") job.options.maxAreas = std::atoi(next().c_str());
        else if (a == "--min-area") job.options.minAreaSize = std::strtof(next().c_str(), nullptr);
        else if (a == "--source") job.options.creditSource = next();
        else if (a == "--license") job.options.creditLicense = next();
        else if (a == "--no-check") job.check = false;
        else if (a == "--batch") batch = next();
        else if (a == "--credits") credits = next();
        else if (!a.empty() && a[0] == '-') {
            // Reached by anything with a leading dash that matched no option, a lone "-" included.
            // A drawing whose name starts with a dash has to be given as "./-name.svg". Of several
            // drawings the last one counts.
            std::fprintf(stderr, "svgimport: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else job.svg = a;
    }
    // Made once, after the option loop, so --help and bad options return without it. It then lives
    // until main returns and serves every job of a batch.
    eng::Engine engine; // the validator instantiates what was written
    if (!credits.empty()) return Credits(credits);
    if (batch.empty()) {
        if (job.svg.empty() || job.out.empty()) {
            std::fputs(kHelp, stderr);
            return 2;
        }
        return RunGuarded(job);
    }
    json recipes;
    // The contains test comes before the [] lookup, which would throw if the file held something
    // other than an object.
    if (!ReadJson(batch, recipes) || !recipes.contains("recipes") || !recipes["recipes"].is_array()) {
        std::fprintf(stderr, "%s: expected {\"recipes\": [...]}\n", batch.c_str());
        return 2;
    }
    const fs::path base = fs::path(batch).parent_path();
    int failures = 0;
    // The try block is the whole loop body, so a field of the wrong type costs only its own
    // recipe.
    for (const json& r : recipes["recipes"]) try {
            Job j;
            // Of the command-line options only --no-check reaches the recipes; the rest comes from
            // the recipe or from the defaults of Job.
            j.check = job.check;
            if (!r.is_object() || !r.contains("svg") || !r.contains("out")) {
                std::fprintf(stderr, "%s: a recipe needs \"svg\" and \"out\"\n", batch.c_str());
                ++failures;
                continue;
            }
            const fs::path svg(r["svg"].get<std::string>());
            j.svg = svg.is_absolute() ? svg.string() : (base / svg).lexically_normal().string();
            // With the recipes in "art/r.json", "../levels/a.json" becomes "levels/a.json". An
            // absolute path needs no test of its own, because joining paths with / drops the left
            // side before an absolute right side.
            j.out = (base / r["out"].get<std::string>()).lexically_normal().string();
            // No UTF-8 test as for --name: the JSON parser has already refused text that is not
            // valid UTF-8.
            j.options.name = r.value("name", std::string());
            if (r.contains("icon")) {
                j.options.icon = r["icon"].get<std::string>();
                j.explicitIcon = true;
            }
            if (r.contains("palette") && !ParsePalette(r["palette"].get<std::string>(), j.options.palette)) {
                std::fprintf(stderr, "%s: %s: bad palette\n", batch.c_str(), j.out.c_str());
                ++failures;
                continue;
            }
            // value() gives the default only when the key is missing. A present key of the wrong
            // type, such as "colorBound": "yes", throws and lands in the catch below.
            j.options.colorBound = r.value("colorBound", false);
            if (r.contains("inverse")) ParseList(r["inverse"].get<std::string>(), j.options.inverseOutlines);
            // The current value is passed as the fallback, so a recipe without the key keeps the
            // default of SvgLevelBuilder::Options.
            j.options.maxOutlines = r.value("maxOutlines", j.options.maxOutlines);
            j.options.minAreaSize = r.value("minArea", j.options.minAreaSize);
            j.options.maxAreas = r.value("maxAreas", j.options.maxAreas);
            j.options.creditSource = r.value("source", std::string());
            j.options.creditLicense = r.value("license", std::string());
            // Adds one for any nonzero result. RunGuarded has already printed the reason.
            failures += RunGuarded(j) != 0;
        } catch (const json::exception& e) { // a field of the wrong type
            std::fprintf(stderr, "%s: a recipe cannot be read: %s\n", batch.c_str(), e.what());
            ++failures;
        }
    std::printf("svgimport: %zu recipes, %d failed\n", recipes["recipes"].size(), failures);
    return failures == 0 ? 0 : 1;
}
