// The desktop program: the play scene by default, the render demo with --demo,
// the widget gallery with --gallery, and with --autoplay N the scripted player through N levels.
#include "Autoplay.h"
#include "DemoScene.h"
#include "engine/app/Application.h"
#include "engine/app/SystemReachability.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Font.h"
#include "game/PlayScene.h"
#include "player/FilePictureStore.h"
#include "player/UserData.h"
#include "widgets/WidgetGallery.h"
#include "platform/desktop/DataFolderLock.h"
#include "platform/desktop/DesktopOptions.h"
#include "platform/desktop/RunDesktop.h"
#include "sdk/DeploymentSettings.h"
#include "sdk/Services.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The options main() handles itself. A zero in autoplay or level means the option was not given,
// which is why the parser refuses 0 for both.
struct GameOptions {
    int autoplay = 0;
    int level = 0; // start at this level instead of the record's
    std::string outDir = "autoplay";
    std::string contentDir;
    bool debug = false;
};

const char* kGameUsage = "Game options:\n"
                         "  --autoplay N      the scripted player plays N levels from start-up, then the program ends\n"
                         "  --level N         start at level N (the player record keeps it)\n"
                         "  --out DIR         where --autoplay writes a PNG of each win (default: autoplay)\n"
                         "  --content DIR     the game's content folder (default: found beside the program)\n"
                         "  --deployment FILE deployment settings of the ad and analytics stand-ins\n"
                         "  --debug           show the developer overlay (level jump) from the start; F1 toggles it\n";

// Takes the game's own options out of args; what is left is the platform's.
bool TakeGameOptions(std::vector<std::string>& args, GameOptions& out, std::string& error) {
    // Options not known here are kept in their order, for the platform's parser to accept or
    // refuse.
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the argument after the current option and moves i on to it, so the loop does not
        // read the value as an option. The name a still refers to the option itself, and the
        // pointer stays valid because args is not changed until the loop is over.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--autoplay") {
            const std::string* v = value("a level count");
            if (!v) return false;
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old value has
            // to be removed first.
            errno = 0;
            const long n = std::strtol(v->c_str(), &end, 10);
            // The end pointer catches trailing text: "12" passes and "12x" does not. The empty
            // string needs its own test, since there the end pointer also stands on the
            // terminator. The upper limit keeps the cast to int in range. The return uses the
            // comma operator: it sets the error, then yields false.
            if (v->empty() || errno != 0 || *end != '\0' || n < 1 || n > 100000)
                return error = "--autoplay wants a whole number from 1, not '" + *v + "'", false;
            out.autoplay = static_cast<int>(n);
        } else if (a == "--level") {
            const std::string* v = value("a level number");
            if (!v) return false;
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(v->c_str(), &end, 10);
            // The same checks as for --autoplay, with a limit that still fits a 32-bit int.
            if (v->empty() || errno != 0 || *end != '\0' || n < 1 || n > 1000000000)
                return error = "--level wants a level number from 1, not '" + *v + "'", false;
            out.level = static_cast<int>(n);
        } else if (a == "--out") {
            const std::string* v = value("a folder");
            if (!v) return false;
            if (v->empty()) return error = "--out wants a folder", false;
            out.outDir = *v;
        } else if (a == "--content") {
            const std::string* v = value("a folder");
            if (!v) return false;
            out.contentDir = *v;
        } else if (a == "--deployment") {
            // The option and its file are dropped from the list so that the platform's parser does
            // not meet them. main() later finds the file by going through the untouched argv.
            if (!value("a file")) return false; // read by the deployment settings themselves
        } else if (a.rfind("--deployment=", 0) == 0) {
            // likewise
        } else if (a == "--debug") {
            out.debug = true;
        } else {
            rest.push_back(a);
        }
    }
    // Only a complete pass changes args; after an error the list is as it was.
    args.swap(rest);
    return true;
}

// The content folder: given, else "content" in the working folder, else the
// nearest one above the program's own folder, else the checkout it was built from.
std::string FindContent(const std::string& given) {
    // A folder counts as content only if it holds the level catalogue, so an unrelated folder of
    // the same name is passed over.
    auto ok = [](const fs::path& p) { return fs::exists(p / "levels" / "catalogue.json"); };
    // A folder named by the user is taken unchecked, so a mistake in it shows up as an error about
    // that folder instead of a silent switch to another.
    if (!given.empty()) return given;
    if (ok("content")) return "content";
    std::error_code ec;
    // This link to the running program exists on Linux. Where it cannot be read, ec is set and the
    // search below is skipped.
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    // Looks in the program's own folder first and then up to seven above it. For
    // /work/build/bin/game that is /work/build/bin/content, /work/build/content, /work/content and
    // /content.
    for (int up = 0; !ec && up < 8 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (ok(dir / "content")) return (dir / "content").string();
        // The root is its own parent, so without this the loop would test it again until the count
        // ran out.
        if (dir == dir.parent_path()) break;
    }
#ifdef SB_CONTENT_DIR
    if (ok(SB_CONTENT_DIR)) return SB_CONTENT_DIR;
#endif
    // Nothing was found, but a path is still returned; main() reports the failure when it loads
    // the levels.
    return "content";
}

} // namespace

// How long the last records may take to reach a collector at quit; the rest go at the next start.
constexpr double kFlushSeconds = 2.0;

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    GameOptions game;
    eng::DesktopOptions options;
    std::string error;
    // The game's options must come out first, because the platform's parser sees what is left in
    // args. Either failure prints the reason and both usage texts, and exits with 2.
    if (!TakeGameOptions(args, game, error) || !eng::DesktopOptions::Parse(args, options, error)) {
        std::fprintf(stderr, "%s\n%s%s", error.c_str(), eng::DesktopOptions::Usage(argv[0]).c_str(), kGameUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s%s", eng::DesktopOptions::Usage(argv[0]).c_str(), kGameUsage);
        return 0;
    }
    // The demo starts before the content folder is looked up, so it runs without one, and without
    // the lock, the player record or the services.
    if (options.demo) return eng::RunDesktop(options, [](eng::Engine& engine) { DemoScene::Build(engine); });

    const std::string content = FindContent(game.contentDir);
    eng::Font::SetDefaultPath((fs::path(content) / "fonts" / "DejaVuSans-Bold.ttf").string());
    // The gallery comes after the default font path is set but before the levels, the lock and the
    // player record.
    if (options.gallery) return eng::RunDesktop(options, [](eng::Engine& engine) { BuildWidgetGallery(engine); });
    eng::Application::SetIdentifier("io.sketchbloom.game");
    eng::Application::SetReachabilityProbe(eng::SystemReachability::Probe);

    PlayScene::Settings settings;
    settings.debugOverlay = game.debug;
    // Levels are loaded before the lock is taken or any store is chosen, so a failure here leaves
    // nothing to undo.
    if (!PlayScene::LoadLevels((fs::path(content) / "levels" / "catalogue.json").string(), settings, error)) {
        std::fprintf(stderr, "The levels cannot be read, so the game does not start:\n%s\n", error.c_str());
        return 1;
    }

    // An autoplay starts as a new player every time and leaves the real record alone.
    const std::string dataFolder = eng::PreferenceStore::DataFolder("Sketchbloom", "Sketchbloom");
    // Two copies on one player's data would each save over the other's progress.
    eng::DataFolderLock lock;
    // The lock is needed only when the real data folder is used: an autoplay keeps its preferences
    // in memory, and without a data folder there is nothing to lock. The lock object lives until
    // main() returns, so it covers the whole run.
    if (game.autoplay == 0 && !dataFolder.empty() && !lock.Acquire(dataFolder, error)) {
        std::fprintf(stderr, "Sketchbloom does not start: %s\n", error.c_str());
        return 3;
    }
    if (game.autoplay > 0) eng::PreferenceStore::UseMemory();
    else eng::PreferenceStore::UseDefaultFile("Sketchbloom", "Sketchbloom");
    const fs::path deploymentDefault = fs::path(content) / "config" / "deployment.json";
    // The full argv is passed because TakeGameOptions has already removed the option from args.
    // The file in the content folder is the default.
    const std::string deployment = sdk::DeploymentSettings::PathFromArguments(argc, argv, deploymentDefault.string());
    // With --autoplay and --out runs the records go to runs/records. In normal play they go to the
    // data folder, or to the working folder if there is none.
    const std::string recordFolder =
        game.autoplay > 0 ? (fs::path(game.outDir) / "records").string() : (dataFolder.empty() ? "." : dataFolder);
    sdk::Services::StartLocal(deployment, recordFolder);
    // Finished pictures beside the record (an autoplay keeps its own in its output folder).
    const std::string pictures = game.autoplay > 0    ? (fs::path(game.outDir) / "pictures").string()
                                 : dataFolder.empty() ? std::string()
                                                      : dataFolder + "pictures";
    // In normal play without a data folder the path is empty and no file store is set up.
    if (!pictures.empty()) PictureStore::Use(std::make_unique<FilePictureStore>(pictures));
    // Writes still under way finish before the program ends.
    struct StoreCloser {
        // A destructor does this so that it happens on each return below. Being declared after the
        // lock, closeStore is destroyed before it, so pictures are finished while the data folder
        // is still held.
        ~StoreCloser() { PictureStore::Use(nullptr); }
    } closeStore;
    // The record has to be loaded before its level can be replaced, and the store it belongs to is
    // chosen above. With --autoplay that is the store in memory, so the real record keeps its
    // level.
    if (game.level > 0) {
        UserData::Load(false);
        UserData::current->level = game.level;
    }

    if (game.autoplay > 0) {
        Autoplay::Settings autoplay;
        autoplay.levels = game.autoplay;
        autoplay.outDir = game.outDir;
        autoplay.frameTime = options.fixedDeltaTime;
        autoplay.shotsEvery = options.shotsEvery;
        autoplay.shotsDir = options.shotsDir;
        // The third argument hands Autoplay the engine and a present function, and its exit code
        // comes back through RunDesktop. The lambdas hold copies of their settings, so they do not
        // depend on the locals here.
        const int rc = eng::RunDesktop(
            options, [settings](eng::Engine& engine) { PlayScene::Register(engine, settings); },
            [autoplay](eng::Engine& engine, const std::function<bool()>& present) {
                return Autoplay::Run(engine, present, autoplay);
            });
        // Flushing after RunDesktop returns includes what was recorded up to the end of the run.
        // The exit code is already stored, so the outcome of the flush does not change it.
        sdk::Services::FlushDeliveries(kFlushSeconds);
        return rc;
    }
    const int rc = eng::RunDesktop(options, [settings](eng::Engine& engine) { PlayScene::Register(engine, settings); });
    sdk::Services::FlushDeliveries(kFlushSeconds);
    return rc;
}
