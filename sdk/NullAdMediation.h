#pragma once
#include "sdk/AdMediation.h"
#include <array>
#include <memory>

namespace sdk {

// No ad mediation SDK: it reports itself initialised, every load fails with
// NoFill and every show fails to display, each on the next frame; banners do nothing.
class NullAdMediation final : public AdMediation {
public:
    void SetInitializedHandler(std::function<void(const SdkConfiguration&)> handler) override;
    void SetSdkKey(std::string_view) override {}
    void Initialize() override;
    bool IsInitialized() const override { return initialized; }

    void SetListener(AdFormat format, AdListener listener) override;
    void LoadAd(AdFormat format, const std::string& adUnit) override;
    bool IsAdReady(AdFormat, const std::string&) const override { return false; }
    void ShowAd(AdFormat format, const std::string& adUnit) override;

    void CreateBanner(const std::string&, BannerPosition) override {}
    void SetBannerPosition(const std::string&, BannerPosition) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(const std::string&) override {}

private:
    void Later(std::function<void()> fn);

    std::function<void(const SdkConfiguration&)> initializedHandler;
    std::array<AdListener, 3> listeners;
    bool initialized = false;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace sdk
