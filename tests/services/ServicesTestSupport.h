/*
 * Resets process-wide state around each service test, installs local SDK services that write JSON
 * lines into a temp folder, and moves time only by stepping an engine by hand. A test adjusts
 * settings first, then calls StartServices or StartAdScene, which hands the settings over and
 * makes the engine. Step, RunSeconds, RunUntil and Now dereference that engine, so they must come
 * after it. Results are read back from the written files, from the ad service itself, or from log
 * lines caught with their engine time.
 */
#pragma once
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceStore.h"
#include "player/UserData.h"
#include "sdk/LocalAdMediation.h"
#include "sdk/LocalRemoteConfig.h"
#include "sdk/Services.h"
#include "services/AdManager.h"
#include "services/RemoteConfigControl.h"
#include "services/Tracker.h"
#include "services/TrackerController.h"
#include "tests/sdk/SdkTestSupport.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace servicestest {

using Json = nlohmann::ordered_json;

// Comes to 86 characters: 82 times k plus the four of the suffix.
inline const std::string kKey = std::string(82, 'k') + "T3st";
inline const std::string kInter = "0a1b2c3d4e5f6071";
inline const std::string kRewarded = "1b2c3d4e5f607182";
inline const std::string kBanner = "2c3d4e5f60718293";

// Log lines stamped with the engine's real time, for checking when things happened.
class TimedLog {
public:
    struct Line {
        double time;
        std::string text;
    };
    // The new sink captures this and replaces the current one, which is kept for the destructor. A
    // line logged while no engine exists gets the time -1, so it can't be mistaken for one logged
    // at time 0.
    TimedLog() {
        previous = eng::Log::SetSink([this](eng::LogLevel, std::string_view line) {
            lines.push_back({eng::Engine::HasCurrent() ? eng::Engine::Current().time.realtimeSinceStartup : -1.0,
                             std::string(line)});
        });
    }
    // Puts back the sink that was active at construction, so nested captures have to end in the
    // reverse order of their creation.
    ~TimedLog() { eng::Log::SetSink(std::move(previous)); }
    // The sink holds this object's address and the destructor restores the earlier sink; a copy
    // would receive no new lines and would restore that sink a second time.
    TimedLog(const TimedLog&) = delete;
    TimedLog& operator=(const TimedLog&) = delete;

    // Matches the whole line, unlike Count and IndexOf, which accept a fragment.
    std::vector<double> TimesOf(const std::string& text) const {
        std::vector<double> out;
        for (const auto& l : lines)
            if (l.text == text) out.push_back(l.time);
        return out;
    }
    // Counts lines, not occurrences: a line holding the fragment twice adds one.
    int Count(const std::string& fragment) const {
        int n = 0;
        for (const auto& l : lines) n += l.text.find(fragment) != std::string::npos;
        return n;
    }
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    // Index of the first line holding the fragment, or -1.
    int IndexOf(const std::string& fragment) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    std::vector<Line> lines;

private:
    eng::Log::Sink previous;
};

// A fresh process-like state per test: memory store, no player record, default
// remote values, the local stand-ins writing into a temp folder, an engine
// stepped at a fixed frame time.
class ServicesTest : public ::testing::Test {
protected:
    // Twenty frames make one simulated second.
    static constexpr float kFrame = 0.05f;

    // Members are constructed before this body runs, so the remote config path can already point
    // into the temp folder. Delays are short multiples of the frame: 0.1 s is about two frames and
    // 0.5 s about ten.
    ServicesTest() {
        settings.source = "test-deployment.json";
        settings.sdkKey = kKey;
        settings.interstitialAdUnitId = kInter;
        settings.rewardedAdUnitId = kRewarded;
        settings.bannerAdUnitId = kBanner;
        settings.adTestMode.initDelay = 0.1;
        settings.adTestMode.loadLatency = 0.5;
        settings.adTestMode.autoCloseSeconds = 3.0;
        settings.adTestMode.bannerRefreshSeconds = 0.0;
        settings.analytics.dependencyDelay = 0.1;
        settings.remoteConfig.file = folder.File("remote_config.json");
        settings.remoteConfig.fetchLatency = 0.3;
        settings.reachability = sdk::ReachabilitySource::LocalAreaNetwork;
    }

    void SetUp() override {
        eng::Log::SetQuiet(true); // the test-mode SDK narrates every request
        // The memory store is chosen before the wipe, so that DeleteAll applies to it.
        eng::PreferenceStore::UseMemory();
        eng::PreferenceStore::DeleteAll();
        UserData::Unload();
        RemoteConfigControl::ResetToDefaults();
        ClearAdCallbacks();
    }

    void TearDown() override {
        // The engine goes first, so whatever its destruction runs still finds the services
        // installed.
        engine.reset();
        sdk::Services::Reset();
        ClearAdCallbacks();
        UserData::Unload();
        eng::PreferenceStore::DeleteAll();
        eng::Log::SetQuiet(false);
    }

    // The callbacks are static and outlive a test; one left set could refer to locals of a test
    // that has ended. Both SetUp and TearDown clear them.
    static void ClearAdCallbacks() {
        AdManager::interstitialAdClosedEvent = nullptr;
        AdManager::interstitialAdSucceededEvent = nullptr;
        AdManager::interstitialAdFailedEvent = nullptr;
        AdManager::rewardedAdSucceededEvent = nullptr;
    }

    // Installs the stand-ins and makes the engine; the scene is up to the test.
    void StartServices() {
        // Services are in place before the engine exists, so a component can use them from its
        // first callback on.
        sdk::Services::StartLocal(settings, folder.Folder());
        engine = std::make_unique<eng::Engine>();
    }

    TrackerController* AddTracker() { return eng::GameObject::Create("Analytics")->AddComponent<TrackerController>(); }

    AdManager* AddAdManager() { return eng::GameObject::Create("AdManager")->AddComponent<AdManager>(); }

    // Stand-ins, tracker and ad manager, run past the first frame and (unless told not to) the start delay.
    AdManager* StartAdScene(bool waitForStartDelay = true) {
        StartServices();
        AddTracker();
        AdManager* m = AddAdManager();
        Step(); // Start runs here and begins the start delay
        // Ends as soon as the flag turns true, or after 11 s of engine time, which is 220 frames.
        if (waitForStartDelay) RunUntil([m] { return m->doneAdsInterval; }, 11.0);
        return m;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Frame(kFrame);
    }
    void RunSeconds(double seconds) {
        // The small allowance absorbs rounding in the summed frame times. Two seconds are then
        // about 40 frames of 0.05 s, not one more because the sum fell just short.
        const double end = Now() + seconds - 1e-6;
        while (Now() < end) engine->Frame(kFrame);
    }
    // The condition is tested before the first frame, so one that already holds costs no time, and
    // again after the last frame, before the limit is applied. False means the time ran out.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        const double end = Now() + maxSeconds;
        while (!done()) {
            if (Now() >= end) return false;
            engine->Frame(kFrame);
        }
        return true;
    }
    double Now() const { return engine->time.realtimeSinceStartup; }

    // A reference cast throws std::bad_cast if another ad service is installed, so a wrong setup
    // stops the test here.
    sdk::LocalAdMediation& Ads() { return dynamic_cast<sdk::LocalAdMediation&>(sdk::Services::Ads()); }

    bool InterstitialReady() { return sdk::Services::Ads().IsAdReady(sdk::AdFormat::Interstitial, kInter); }
    bool RewardedReady() { return sdk::Services::Ads().IsAdReady(sdk::AdFormat::Rewarded, kRewarded); }

    std::vector<Json> AnalyticsLines() const { return sdktest::ReadJsonLines(folder.File("analytics.jsonl")); }
    std::vector<Json> AttributionLines() const { return sdktest::ReadJsonLines(folder.File("attribution.jsonl")); }

    // Names of the events written so far, in order.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& l : AnalyticsLines())
            if (l["kind"] == "event") names.push_back(l["name"].get<std::string>());
        return names;
    }
    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& l : AnalyticsLines())
            if (l["kind"] == "event" && l["name"] == name) out.push_back(l);
        return out;
    }

    // Declared first and so destroyed last: the folder object outlives the clock, the settings and
    // the engine.
    sdktest::TempFolder folder;
    sdktest::FixedWallClock clock{sdktest::kMay1Noon};
    sdk::DeploymentSettings settings;
    std::unique_ptr<eng::Engine> engine;
};

// Text parameters of an event as name=value pairs, in order.
inline std::vector<std::string> Params(const Json& event) {
    std::vector<std::string> out;
    // Strings are written without quotes and other values as JSON text, so the number 0.25 gives
    // value=0.25 and a null gives value=null. The ordered JSON type keeps the keys in file order,
    // which lets callers compare order too.
    for (const auto& [k, v] : event["parameters"].items())
        out.push_back(k + "=" + (v.is_string() ? v.get<std::string>() : v.dump()));
    return out;
}

inline int CountOf(const std::vector<std::string>& names, const std::string& name) {
    int n = 0;
    for (const auto& s : names) n += s == name;
    return n;
}

} // namespace servicestest
