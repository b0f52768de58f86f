#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sdk {

enum class AdFormat { Interstitial, Rewarded, Banner };
std::string_view AdFormatName(AdFormat format);

// What a shown test advertisement asks the game to put on screen.
struct AdPanelRequest {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitIdentifier;
    std::string networkName;
    double revenue = 0.0;
};

// The game's panel reports the player's actions through this. Calls after the
// panel was closed, or after the SDK is gone, do nothing.
class AdPanelControl {
public:
    struct Actions {
        std::function<void()> close;
        std::function<void()> click;
    };
    AdPanelControl() = default;
    explicit AdPanelControl(std::shared_ptr<Actions> actions) : actions(std::move(actions)) {}

    void Close() const;
    void Click() const;
    bool IsOpen() const { return actions && actions->close; }

private:
    std::shared_ptr<Actions> actions;
};

} // namespace sdk
