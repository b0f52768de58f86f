// levelcheck: checks level files and catalogues against what the game assumes.
#include "game/level/LevelValidator.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

const char* kHelp = "usage: levelcheck [options] FILE...\n"
                    "Checks each FILE, a level catalogue (every level it lists) or a single level\n"
                    "file: the format; at least one outline and one colourable area; coverage\n"
                    "points in every colourable area; every area polygon a closed, clockwise,\n"
                    "simple ring without repeated points that triangulates whole; coverage points\n"
                    "inside and the start point inside or on their area; strokes of at least two\n"
                    "points; everything within the camera's reach; an icon; the listed files present.\n"
                    "  --no-icon          do not require an icon\n"
                    "  --half-width W     the reachable box's half width (50)\n"
                    "  --half-height H    its half height (60)\n"
                    "Prints one line per fault (file: object (list[index]): field: problem).\n"
                    "Exit code 0 only when every check passes; 1 on faults, 2 on bad usage.\n";

// Parsing runs without exceptions, so a missing or malformed file becomes a discarded value. That
// is not an object, the answer is false, and the file goes on to CheckLevelFile as a single level.
bool IsCatalogue(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.contains("levels");
}

} // namespace

int main(int argc, char** argv) {
    LevelValidator::Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps the loop's i past the value it reads. Text that is not a number makes strtof
        // return 0, and the negated comparison turns that away together with negatives and NaN.
        auto number = [&]() {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelcheck: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            const float v = std::strtof(argv[++i], nullptr);
            if (!(v > 0.0f)) {
                std::fprintf(stderr, "levelcheck: %s needs a number above 0\n", a.c_str());
                std::exit(2);
            }
            return v;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--no-icon") options.requireIcon = false;
        else if (a == "--half-width") options.halfWidth = number();
        else if (a == "--half-height") options.halfHeight = number();
        else if (!a.empty() && a[0] == '-') {
            // The known options were matched before this, so whatever still starts with a dash is
            // a mistake rather than a file name.
            std::fprintf(stderr, "levelcheck: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else files.push_back(a);
    }
    if (files.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    size_t faults = 0;
    // Checking starts only after all arguments are read, so an option applies to every file,
    // including those named before it. A file with faults does not stop the ones after it.
    for (const std::string& f : files) {
        const std::vector<std::string> messages =
            IsCatalogue(f) ? LevelValidator::CheckCatalogue(f, options) : LevelValidator::CheckLevelFile(f, options);
        for (const std::string& m : messages) std::printf("%s\n", m.c_str());
        // Each message counts as one fault, so the total runs over all files and decides both the
        // summary and the exit code.
        faults += messages.size();
    }
    if (faults == 0) std::printf("levelcheck: all checks passed\n");
    else std::printf("levelcheck: %zu problem%s\n", faults, faults == 1 ? "" : "s");
    return faults == 0 ? 0 : 1;
}
