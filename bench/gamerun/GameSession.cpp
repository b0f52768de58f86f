/*
 * Puts the process-wide state in place for a run and then registers the play scene. Prepare reads
 * the level catalogue first, then clears stored data, sets up the services and loads a fresh user
 * at the chosen level. Start passes the resulting settings on to PlayScene.
 */
#include "bench/gamerun/GameSession.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Font.h"
#include "player/OptionSettings.h"
#include "player/UserData.h"
#include "sdk/Services.h"
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

std::string GameSession::DefaultContentDir() { return std::string(SB_SOURCE_DIR) + "/content"; }

bool GameSession::Prepare(const Options& options, PlayScene::Settings& settings, std::string& error) {
    const std::string content = options.contentDir.empty() ? DefaultContentDir() : options.contentDir;
    eng::Font::SetDefaultPath((fs::path(content) / "fonts" / "DejaVuSans-Bold.ttf").string());
    eng::Application::SetIdentifier("io.sketchbloom.game");
    const auto t0 = std::chrono::steady_clock::now();
    // Done before any store or service is touched, so a failure here leaves those, and both
    // timings, as they were.
    if (!PlayScene::LoadLevels((fs::path(content) / "levels" / "catalogue.json").string(), settings, error))
        return false;
    const auto t1 = std::chrono::steady_clock::now();
    lastCatalogueMs = std::chrono::duration<double, std::milli>(t1 - t0).count();

    eng::PreferenceStore::UseMemory();
    eng::PreferenceStore::DeleteAll();
    UserData::Unload();
    OptionSettings::Reset();
    if (options.startServices) {
        const std::string deployment = options.deployment.empty()
                                           ? (fs::path(content) / "config" / "deployment.json").string()
                                           : options.deployment;
        std::error_code ec;
        // The error code form does not throw when the folder cannot be made.
        fs::create_directories(options.recordsDir, ec);
        sdk::Services::StartLocal(deployment, options.recordsDir);
    } else {
        sdk::Services::Reset();
        settings.startServices = false;
    }
    // Measured from t1, so it includes the store and user data resets above.
    lastServicesMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
    // Must follow the switch to the emptied memory store, and precede the next line, which writes
    // into the loaded user.
    UserData::Load(false);
    UserData::current->level = options.level;
    return true;
}

bool GameSession::Start(eng::Engine& engine, const Options& options, std::string& error) {
    PlayScene::Settings settings;
    if (!Prepare(options, settings, error)) return false;
    PlayScene::Register(engine, settings);
    return true;
}
