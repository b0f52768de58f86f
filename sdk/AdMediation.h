#pragma once
#include "sdk/AdPanelControl.h"
#include <functional>
#include <string>
#include <string_view>

namespace sdk {

enum class BannerPosition { TopCenter, BottomCenter };

// What the SDK tells about one advertisement.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;
    std::string networkName;
    std::string networkPlacement;
    std::string placement;
    std::string creativeIdentifier;
    double revenue = -1.0; // US dollars; -1 until the impression is paid
};

enum class AdErrorCode { NoFill, NoNetwork, NotInitialized, InvalidAdUnit, NotReady, DisplayFailed };
std::string_view AdErrorCodeName(AdErrorCode code);

struct AdError {
    AdErrorCode code = AdErrorCode::NoFill;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

struct SdkConfiguration {
    bool isSuccessfullyInitialized = false;
};

// One format's event handlers; unset ones are skipped.
struct AdListener {
    std::function<void(const std::string& adUnit, const AdInfo&)> loaded;
    std::function<void(const std::string& adUnit, const AdError&)> loadFailed;
    std::function<void(const std::string& adUnit, const AdInfo&)> displayed;
    std::function<void(const std::string& adUnit, const AdError&, const AdInfo&)> displayFailed;
    std::function<void(const std::string& adUnit, const AdInfo&)> clicked;
    std::function<void(const std::string& adUnit, const AdInfo&)> hidden;
    std::function<void(const std::string& adUnit, const AdInfo&)> revenuePaid;
    std::function<void(const std::string& adUnit, const AdReward&, const AdInfo&)> rewardReceived;
};

using AdPanelHook = std::function<void(const AdPanelRequest&, AdPanelControl)>;

// The ad mediation SDK as the game uses it. Every event arrives on the main thread.
class AdMediation {
public:
    virtual ~AdMediation() = default;

    virtual void SetInitializedHandler(std::function<void(const SdkConfiguration&)> handler) = 0;
    virtual void SetSdkKey(std::string_view key) = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void SetListener(AdFormat format, AdListener listener) = 0;
    virtual void LoadAd(AdFormat format, const std::string& adUnit) = 0;
    virtual bool IsAdReady(AdFormat format, const std::string& adUnit) const = 0;
    virtual void ShowAd(AdFormat format, const std::string& adUnit) = 0;

    virtual void CreateBanner(const std::string& adUnit, BannerPosition position) = 0;
    virtual void SetBannerPosition(const std::string& adUnit, BannerPosition position) = 0;
    virtual void ShowBanner(const std::string& adUnit) = 0;
    virtual void HideBanner(const std::string& adUnit) = 0;

    // Test mode: the game's full-screen panel for a shown advertisement. Until
    // one is set, a shown advertisement closes by itself after a set time.
    virtual void SetTestPanelHook(AdPanelHook hook) { (void)hook; }
};

} // namespace sdk
