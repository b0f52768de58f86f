#pragma once
#include "game/PlayScene.h"
#include <string>

namespace eng {
class Engine;
}

// Process state as the game's program sets it up for a run of the scripted
// player: the content folder, the font, the catalogue, a memory store (a new
// player every run), the local service stand-ins writing their records to a
// folder, and the starting level. Then registers the play scene.
class GameSession {
public:
    struct Options {
        std::string contentDir; // empty: the checkout's content folder
        std::string deployment; // empty: contentDir/config/deployment.json
        std::string recordsDir; // where the stand-ins write analytics.jsonl and attribution.jsonl
        int level = 1;
        bool startServices = true; // false: null services
    };

    // False, with the reason in error, when the catalogue cannot be read.
    static bool Prepare(const Options& options, PlayScene::Settings& settings, std::string& error);
    // Prepare, then PlayScene::Register.
    static bool Start(eng::Engine& engine, const Options& options, std::string& error);

    static std::string DefaultContentDir();

    // What the last Prepare spent reading the catalogue and starting the services.
    static inline double lastCatalogueMs = 0.0;
    static inline double lastServicesMs = 0.0;
};
