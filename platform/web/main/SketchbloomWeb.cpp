// The page: the same play scene as the desktop program, on WebGL2, with the
// content packed into the page's data file under /content.
#include "engine/app/Application.h"
#include "engine/app/SystemReachability.h"
#include "engine/core/Log.h"
#include "engine/store/BrowserKeyValueStorage.h"
#include "engine/store/KeyedQueueBackend.h"
#include "engine/store/LocalStoragePreferenceBackend.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Font.h"
#include "game/PlayScene.h"
#include "platform/web/main/WebHost.h"
#include "platform/web/main/WebPictureStore.h"
#include "sdk/HttpClient.h"
#include "sdk/Services.h"
#include <algorithm>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>
#include <string>

namespace {

constexpr const char* kContent = "/content";
constexpr const char* kStoreKey = "sketchbloom.prefs";
// The stand-in services' record files stay in the page's memory; records for a
// collector wait in localStorage, one key each under "sketchbloom.queue.".
constexpr const char* kRecords = "/records";
constexpr const char* kQueueKey = "sketchbloom.queue";
// localStorage holds about 5 MB a site, shared with the preferences.
constexpr double kQueueMaxBytes = 1024.0 * 1024.0;
// Unless the deployment names another URL, the page asks its own site for the
// remote values: the file beside index.html, which the studio can change.
constexpr const char* kRemoteValues = "remote_config.json";

// Module.sbCollectorUrl, set by the page before the game starts, stands for
// analytics.collectorUrl (the end-to-end test points the page at its stub).
EM_JS(char*, sb_page_collector_url, (), {
    var url = Module['sbCollectorUrl'];
    if (typeof url !== 'string' || url === '') return 0;
    var size = lengthBytesUTF8(url) + 1;
    var ptr = _malloc(size);
    if (ptr) stringToUTF8(url, ptr, size);
    return ptr;
});

void UsePageCollectorUrl(sdk::DeploymentSettings& deployment) {
    char* text = sb_page_collector_url();
    if (!text) return;
    const std::string url = text;
    std::free(text);
    if (sdk::HttpClient::IsAbsoluteHttpUrl(url) || sdk::HttpClient::IsRelativeUrl(url))
        deployment.analytics.collectorUrl = url;
    else
        eng::Log::Error("Module.sbCollectorUrl must be an http:// or https:// URL, or a path on the page's own site "
                        "(it is \"" +
                        sdk::HttpClient::LoggedUrl(url) + "\"); it is not used");
}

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
    UsePageCollectorUrl(deployment);
    deployment.delivery.queueMaxBytes = std::min(deployment.delivery.queueMaxBytes, kQueueMaxBytes);
    sdk::Services::DeliveryQueue queue;
    queue.backend = [] {
        return std::make_unique<eng::KeyedQueueBackend>(std::make_unique<eng::BrowserKeyValueStorage>(), kQueueKey,
                                                        "Analytics queue");
    };
    // Only the tab that has the game delivers, so two tabs never send the same record.
    queue.mayDeliver = [] { return eng::BrowserKeyValueStorage::PageMayWrite(); };
    sdk::Services::StartLocal(deployment, kRecords, std::move(queue));
    PictureStore::Use(std::make_unique<WebPictureStore>());

    eng::WebHost::Mark("servicesStarted");
    const bool started =
        eng::WebHost::Get().Start([settings](eng::Engine& engine) { PlayScene::Register(engine, settings); });
    return started ? 0 : 1;
}
