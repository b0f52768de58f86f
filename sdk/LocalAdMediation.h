#pragma once
#include "engine/core/Random.h"
#include "sdk/AdMediation.h"
#include "sdk/DeploymentSettings.h"
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

// The ad mediation SDK in test mode, offline. Fill, load latency, display
// failures, revenue and network name follow the test-mode settings; every
// random choice comes from one generator seeded by the settings, so the same
// requests give the same outcomes. Loads fail with NoNetwork while the device
// is offline. A shown advertisement opens the game's test panel through the
// panel hook; without one it closes by itself after autoCloseSeconds.
// Each request and outcome is written to the log, as a test-mode SDK does.
class LocalAdMediation final : public AdMediation {
public:
    struct Options {
        DeploymentSettings::AdTestMode testMode;
        std::function<bool()> online; // unset means always online
    };

    explicit LocalAdMediation(Options options);
    ~LocalAdMediation() override;

    void SetInitializedHandler(std::function<void(const SdkConfiguration&)> handler) override;
    void SetSdkKey(std::string_view key) override;
    void Initialize() override;
    bool IsInitialized() const override { return initialized; }

    void SetListener(AdFormat format, AdListener listener) override;
    void LoadAd(AdFormat format, const std::string& adUnit) override;
    bool IsAdReady(AdFormat format, const std::string& adUnit) const override;
    void ShowAd(AdFormat format, const std::string& adUnit) override;

    void CreateBanner(const std::string& adUnit, BannerPosition position) override;
    void SetBannerPosition(const std::string& adUnit, BannerPosition position) override;
    void ShowBanner(const std::string& adUnit) override;
    void HideBanner(const std::string& adUnit) override;

    void SetTestPanelHook(AdPanelHook hook) override { panelHook = std::move(hook); }

    // What a test or a debug overlay may want to see.
    bool IsBannerCreated(const std::string& adUnit) const;
    bool IsBannerShowing(const std::string& adUnit) const;
    bool IsAdShowing(AdFormat format, const std::string& adUnit) const;

private:
    struct Unit {
        AdFormat format = AdFormat::Interstitial;
        std::string id;
        bool loading = false;
        bool ready = false;
        bool showing = false;
        AdInfo ad;
    };
    struct Banner {
        std::string id;
        BannerPosition position = BannerPosition::BottomCenter;
        bool visible = false;
        bool loaded = false;
        bool paid = false;
        AdInfo ad;
    };

    Unit& UnitFor(AdFormat format, const std::string& id);
    const Unit* FindUnit(AdFormat format, const std::string& id) const;
    Banner* FindBanner(const std::string& id);
    const Banner* FindBanner(const std::string& id) const;
    AdListener& ListenerFor(AdFormat format) { return listeners[static_cast<size_t>(format)]; }
    bool Online() const { return !options.online || options.online(); }
    double RevenueFor(AdFormat format) const;
    AdInfo NewAd(AdFormat format, const std::string& id);

    void Deliver(double delay, std::function<void()> fn);
    void FailLoad(AdFormat format, const std::string& id, AdErrorCode code, const std::string& message);
    void FinishLoad(AdFormat format, const std::string& id);
    void FailDisplay(AdFormat format, const std::string& id, const AdInfo& ad, AdErrorCode code);
    void OpenPanel(AdFormat format, const std::string& id, const AdInfo& ad);
    void ClosePanel(AdFormat format, const std::string& id, const AdInfo& ad);
    void LoadBanner(const std::string& id);
    void FinishBannerLoad(const std::string& id);
    void PayBanner(Banner& banner);

    Options options;
    std::function<void(const SdkConfiguration&)> initializedHandler;
    std::string key;
    bool initializing = false;
    bool initialized = false;
    std::array<AdListener, 3> listeners;
    std::vector<Unit> units;
    std::vector<Banner> banners;
    eng::Random random;
    uint64_t creativeCount = 0;
    AdPanelHook panelHook;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace sdk
