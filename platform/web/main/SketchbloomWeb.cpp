// The page: the same play scene as the desktop program, on WebGL2, with the
// content packed into the page's data file under /content.
#include "engine/app/Application.h"
#include "engine/app/SystemReachability.h"
#include "engine/store/LocalStoragePreferenceBackend.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Font.h"
#include "game/PlayScene.h"
#include "platform/web/main/WebHost.h"
#include "platform/web/main/WebPictureStore.h"
#include "sdk/Services.h"
#include <emscripten/emscripten.h>
#include <memory>
#include <string>

namespace {

constexpr const char* kContent = "/content";
constexpr const char* kStoreKey = "sketchbloom.prefs";
// The stand-in services' record files stay in the page's memory.
constexpr const char* kRecords = "/records";
// Unless the deployment names another URL, the page asks its own site for the
// remote values: the file beside index.html, which the studio can change.
constexpr const char* kRemoteValues = "remote_config.json";

} // namespace

// Called from JavaScript: the state query of web/index.html and the page-leave listeners WebHost installs.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* sb_state() { return eng::WebHost::Get().StateJson().c_str(); }
EMSCRIPTEN_KEEPALIVE void sb_page_hide() { eng::WebHost::Get().PageHide(); }
EMSCRIPTEN_KEEPALIVE void sb_page_show() { eng::WebHost::Get().PageShow(); }
EMSCRIPTEN_KEEPALIVE void sb_page_cover(int covered) { eng::WebHost::Get().SetCovered(covered != 0); }
}

int main() {
    eng::WebHost::Mark("main");
    const std::string content = kContent;
    eng::Font::SetDefaultPath(content + "/fonts/DejaVuSans-Bold.ttf");
    eng::Application::SetIdentifier("io.sketchbloom.game");
    eng::Application::SetReachabilityProbe(eng::SystemReachability::Probe);

    PlayScene::Settings settings;
    std::string error;
    if (!PlayScene::LoadLevels(content + "/levels/catalogue.json", settings, error)) {
        eng::WebHost::ShowError("The levels cannot be read, so the game does not start: " + error);
        return 1;
    }
    eng::WebHost::Mark("levelsRead");
    eng::PreferenceStore::UseBackend(std::make_unique<eng::LocalStoragePreferenceBackend>(kStoreKey));
    sdk::DeploymentSettings deployment = sdk::DeploymentSettings::Load(content + "/config/deployment.json");
    if (deployment.remoteConfig.url.empty()) deployment.remoteConfig.url = kRemoteValues;
    sdk::Services::StartLocal(deployment, kRecords);
    PictureStore::Use(std::make_unique<WebPictureStore>());

    eng::WebHost::Mark("servicesStarted");
    const bool started =
        eng::WebHost::Get().Start([settings](eng::Engine& engine) { PlayScene::Register(engine, settings); });
    return started ? 0 : 1;
}
