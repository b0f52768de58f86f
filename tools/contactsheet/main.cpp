// contactsheet: every level's finished picture in one PNG grid with level
// numbers, and optionally each level's icon.
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Font.h"
#include "game/level/JsonText.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelController.h"
#include "game/level/LevelTemplateReader.h"
#include "tools/contactsheet/LevelPicture.h"
#include "tools/contactsheet/PictureRaster.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kHelp =
    "usage: contactsheet [options]\n"
    "Renders every level of a catalogue, finished (each area in its first colour,\n"
    "outlines, decorations), into one PNG grid with the level numbers.\n"
    "  --catalogue FILE   catalogue to read (content/levels/catalogue.json)\n"
    "  --level FILE       draw this level file instead (repeatable)\n"
    "  --out FILE         the sheet (docs/contact-sheet.png)\n"
    "  --cell N           cell size in pixels (240)\n"
    "  --columns N        cells a row (6)\n"
    "  --label-areas      write each colourable area's number (from 0, colouring order) at its start point\n"
    "  --icons            also write each level's icon where its \"icon\" field points\n"
    "  --icon-size N      icon size in pixels (128)\n"
    "  --font FILE        font for the numbers (content/fonts/DejaVuSans-Bold.ttf)\n"
    "Exit code 0 when every level was drawn.\n";

// A file that cannot be opened comes back as an empty string, not as an error, so the failure
// shows only when the text is parsed.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Bad usage ends with 2. An empty catalogue, an unusable font or an unwritten sheet ends with 1 at
// once, while a single bad level or icon is only counted and the rest of the sheet is still drawn.
int main(int argc, char** argv) {
    std::string catalogue = "content/levels/catalogue.json", out = "docs/contact-sheet.png",
                fontPath = "content/fonts/DejaVuSans-Bold.ttf";
    int cell = 240, columns = 6, iconSize = 128;
    bool icons = false, labelAreas = false;
    std::vector<std::string> levelFiles;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves the loop's own i forward through the reference capture, so the value is not read
        // again as an option. Whatever follows is taken as the value, even when it starts with a
        // dash.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "contactsheet: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--catalogue") catalogue = next();
        else if (a == "--out") out = next();
        else if (a == "--level") levelFiles.push_back(next());
        else if (a == "--cell") cell = std::atoi(next().c_str());
        else if (a == "--columns") columns = std::atoi(next().c_str());
        else if (a == "--icons") icons = true;
        else if (a == "--label-areas") labelAreas = true;
        else if (a == "--icon-size") iconSize = std::atoi(next().c_str());
        else if (a == "--font") fontPath = next();
        else {
            std::fprintf(stderr, "contactsheet: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    // atoi gives 0 for text that is not a number, so such values are turned away here too. The
    // limits also keep the later arithmetic sound: columns is a divisor, and a cell of 32 still
    // leaves a tile of 24 and a caption band of 4 pixels.
    if (cell < 32 || columns < 1 || iconSize < 16) {
        std::fprintf(stderr, "contactsheet: --cell, --columns or --icon-size out of range\n");
        return 2;
    }

    LevelCatalogueReader::Result cat;
    // Files named with --level replace the catalogue altogether, so the emptiness test below can
    // only fail for a catalogue.
    if (levelFiles.empty()) cat = LevelCatalogueReader::ReadFile(catalogue, false);
    else cat.files = levelFiles;
    if (cat.files.empty()) {
        std::fprintf(stderr, "%s\n", cat.error.c_str());
        return 1;
    }
    std::shared_ptr<eng::Font> font = eng::Font::Load(fontPath);
    if (!font) return 1;

    eng::Engine engine;
    const int count = static_cast<int>(cat.files.size());
    // Division rounded up, so a part-filled last row still gets its space: 13 levels in 6 columns
    // give (13 + 5) / 6 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    // Height of the caption band above each tile. With a cell of 240 it is 30, so a row takes 270
    // pixels and three rows of six make a sheet of 1440 by 810.
    const int label = cell / 8;
    PictureRaster sheet(columns * cell, rows * (cell + label), eng::Color{0.93f, 0.93f, 0.91f, 1.0f});
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& file = cat.files[static_cast<size_t>(i)];
        // The icon is what this tool makes, so the level is read without it.
        std::string parseError; // the reader below reports it
        nlohmann::json j = JsonText::Parse(ReadText(file), parseError);
        std::string iconField;
        // Only a textual icon is taken out and remembered. One of another type stays in the JSON
        // for the reader to judge.
        if (j.is_object() && j.contains("icon") && j["icon"].is_string()) {
            iconField = j["icon"].get<std::string>();
            j.erase("icon");
        }
        // Text that did not parse is handed over as it stands, because dumping a discarded value
        // would replace the file's content and the reader could not report what is really wrong
        // with it.
        LevelTemplateReader::Result r = LevelTemplateReader::ReadText(
            j.is_discarded() ? ReadText(file) : j.dump(), file, std::filesystem::path(file).parent_path().string());
        // Cells fill row by row. With the defaults the eighth level has i = 7, so column 1 and row
        // 1, and its cell starts at (240, 270).
        const int cx = (i % columns) * cell, cy = (i / columns) * (cell + label);
        // Eight pixels smaller than the cell; together with the offset of 4 at the blit this
        // leaves an even gutter on all sides.
        PictureRaster tile(cell - 8, cell - 8, eng::Color::White());
        // An unreadable level still uses up its cell, so the numbers of the levels after it do not
        // shift.
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            ++failures;
            tile.DrawText(*font, "unreadable", {8.0f, static_cast<float>(cell) * 0.5f}, label, {0.8f, 0.1f, 0.1f, 1});
        } else {
            eng::GameObject* root = r.level.Instantiate();
            // The pointer is dereferenced untested: a level that read without error must have a
            // LevelController on its root.
            const LevelPicture pic = LevelPicture::From(*root->GetComponent<LevelController>());
            const float margin = static_cast<float>(cell) * 0.04f;
            pic.RenderFitted(tile, 0, 0, static_cast<float>(tile.Width()), static_cast<float>(tile.Height()), margin);
            if (labelAreas) {
                eng::Vec2 center;
                float ppu = 0.0f;
                // Needs the same size and margin as the RenderFitted call above, or the labels
                // would drift away from the picture they belong to.
                pic.Fit(static_cast<float>(tile.Width()), static_cast<float>(tile.Height()), margin, center, ppu);
                const auto* lc = root->GetComponent<LevelController>();
                int n = 0;
                for (const auto& ref : lc->colorSplines) {
                    const auto* cap = ref ? ref->gameObject().GetComponent<ColorAreaPoints>() : nullptr;
                    // Skipped entries do not use up a number, as n moves only when a label is
                    // drawn: if the second of three has no ColorAreaPoints, the third is labelled
                    // 1.
                    if (!cap) continue;
                    // Level y grows upwards and picture y downwards, hence the minus. In a tile of
                    // 232, a start point 3 units above the centre at 10 pixels a unit lands at y =
                    // 116 - 30 = 86.
                    const eng::Vec2 p{static_cast<float>(tile.Width()) * 0.5f + (cap->startPoint.x - center.x) * ppu,
                                      static_cast<float>(tile.Height()) * 0.5f - (cap->startPoint.y - center.y) * ppu};
                    tile.DrawText(*font, std::to_string(n++), p, label * 2 / 3, {0, 0, 0, 1});
                }
            }
            if (icons && !iconField.empty()) {
                // Drawn at twice the size on a clear background and then halved, so each icon
                // pixel averages a block of 2 by 2. The margin is in the doubled pixels: 128 *
                // 0.06 is about 7.7 there, under 4 in the written icon.
                PictureRaster icon(iconSize * 2, iconSize * 2, eng::Color::Clear());
                pic.RenderFitted(icon, 0, 0, static_cast<float>(iconSize * 2), static_cast<float>(iconSize * 2),
                                 static_cast<float>(iconSize) * 0.06f);
                // The icon field is relative to the level file's folder, not to the working
                // directory.
                const std::filesystem::path iconPath = std::filesystem::path(file).parent_path() / iconField;
                std::filesystem::create_directories(iconPath.parent_path());
                if (!icon.Downsample(2).WritePng(iconPath.string())) {
                    std::fprintf(stderr, "contactsheet: cannot write %s\n", iconPath.string().c_str());
                    ++failures;
                }
            }
            // Each level's objects go before the next level is instantiated, so they do not pile
            // up over a long catalogue. Nothing may use root after this.
            engine.DestroyImmediate(root);
        }
        sheet.Blit(tile, cx + 4, cy + label + 4);
        const std::string caption = std::to_string(i + 1) + "  " + r.name;
        // The baseline sits on the lower edge of the caption band, just above the tile. A band of
        // 30 gives text of 22 pixels.
        sheet.DrawText(*font, caption, {static_cast<float>(cx + 6), static_cast<float>(cy + label)}, label * 3 / 4,
                       {0.2f, 0.2f, 0.25f, 1});
    }
    std::filesystem::path outPath(out);
    // A bare file name has no parent path, and then there is no folder to create.
    if (outPath.has_parent_path()) std::filesystem::create_directories(outPath.parent_path());
    if (!sheet.WritePng(out)) {
        std::fprintf(stderr, "contactsheet: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("contactsheet: %d levels drawn into %s%s\n", count - failures, out.c_str(),
                icons ? " (with icons)" : "");
    return failures == 0 ? 0 : 1;
}
