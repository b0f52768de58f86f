#pragma once
#include "engine/core/Log.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Font.h"
#include "game/PlayScene.h"
#include "game/Script.h"
#include "game/autoplay/ScriptedPlayer.h"
#include "game/level/LevelCollection.h"
#include "player/OptionSettings.h"
#include "player/UserData.h"
#include "player/Vibration.h"
#include "sdk/Services.h"
#include "services/RemoteConfigControl.h"
#include "engine/render/Camera.h"
#include "tests/game/FakeServices.h"
#include "tests/game/TestLevels.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "game/PlayUIController.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

// A fresh process-like state per test (memory store, no player record, default
// remote values, null outside services) and the real play scene on the null
// renderer, stepped at 60 frames per second with scripted touches.
class PlayFixture : public ::testing::Test {
protected:
    static const std::shared_ptr<const LevelCollection>& Catalogue() {
        static std::shared_ptr<const LevelCollection> levels = [] {
            PlayScene::Settings s;
            std::string error;
            if (!PlayScene::LoadLevels(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json", s, error))
                ADD_FAILURE() << error;
            return s.levels;
        }();
        return levels;
    }

    void SetUp() override {
        eng::Log::SetQuiet(true);
        eng::Font::SetDefaultPath(std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf");
        eng::PreferenceStore::UseMemory();
        eng::PreferenceStore::DeleteAll();
        UserData::Unload();
        OptionSettings::Reset();
        Vibration::Reset();
        RemoteConfigControl::ResetToDefaults();
        harness = std::make_unique<eng::EngineHarness>();
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
        player = std::make_unique<ScriptedPlayer>(*harness);
    }

    void TearDown() override {
        player.reset();
        harness.reset();
        sdk::Services::Reset();
        UserData::Unload();
        eng::PreferenceStore::DeleteAll();
        eng::Log::SetQuiet(false);
    }

    // A new process: a fresh engine and no player record (the old engine goes first,
    // so the new one is the current engine).
    void Restart() {
        player.reset();
        harness.reset();
        UserData::Unload();
        harness = std::make_unique<eng::EngineHarness>();
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(720, 1280);
        player = std::make_unique<ScriptedPlayer>(*harness);
    }

    // Starts the play scene on the given level (the record is made first).
    void StartAt(int level, PlayScene::Settings settings = {}) {
        UserData::Load(false);
        UserData::current->level = level;
        if (!settings.levels) settings.levels = Catalogue();
        PlayScene::Register(harness->GetEngine(), settings);
        harness->Step();
    }
    void StartWith(const std::vector<testlevels::Level>& levels, int level = 1) {
        PlayScene::Settings settings;
        settings.levels = testlevels::Catalogue(levels);
        StartAt(level, settings);
    }
    // An always-ready ad network and an analytics service that keeps its events;
    // before the scene starts.
    void InstallFakes() {
        auto a = std::make_unique<fakes::Ads>();
        ads = a.get();
        sdk::Services::Install(std::move(a));
        auto t = std::make_unique<fakes::Analytics>();
        analytics = t.get();
        sdk::Services::Install(std::move(t));
    }

    eng::Camera& Camera() { return *Controller().mainCamera; }
    eng::Vec2 ToScreen(eng::Vec2 world) {
        const eng::Vec3 s = Camera().WorldToScreenPoint({world.x, world.y, 0.0f});
        return {s.x, s.y};
    }
    // Pixels a finger moves for the world distance, at the camera's present size.
    eng::Vec2 ScreenDelta(eng::Vec2 world) { return ToScreen(world) - ToScreen({0.0f, 0.0f}); }
    // Traces the current outline to its end with the finger lifted at once.
    void TraceOutline() { ASSERT_TRUE(player->TraceCurrentOutline()) << player->LastFailure(); }
    void TraceAllOutlines() {
        while (Controller().CurrentDrawMode() == DrawMode::Line) TraceOutline();
    }
    // Picks colour `index` for the current area and waits until drawing is enabled.
    void PickColor(int index) {
        ASSERT_TRUE(player->Tap(Scene().colorButtons[static_cast<size_t>(index)].Get())) << player->LastFailure();
        ASSERT_TRUE(harness->RunUntil([this] { return Controller().CanDraw(); }, 2.0f));
    }

    fakes::Ads* ads = nullptr;
    fakes::Analytics* analytics = nullptr;

    PlayScene& Scene() { return *PlayScene::Find(harness->GetEngine()); }
    Script& Controller() { return *Scene().script; }
    void Step(int frames = 1) { harness->Step(frames); }

    std::unique_ptr<eng::EngineHarness> harness;
    std::unique_ptr<ScriptedPlayer> player;
};
