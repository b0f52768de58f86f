/*
 * Names the ad formats and forwards a test panel's close and click to the handlers its copies
 * share.
 */
#include "sdk/AdPanelControl.h"

namespace sdk {

std::string_view AdFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::Interstitial: return "INTER";
    case AdFormat::Rewarded: return "REWARDED";
    case AdFormat::Banner: return "BANNER";
    }
    return "INTER";
}

void AdPanelControl::Close() const {
    if (!actions || !actions->close) return;
    // Both handlers are emptied before the call, so a Close from inside the handler does nothing.
    auto close = std::move(actions->close);
    actions->close = nullptr;
    actions->click = nullptr;
    close();
}

void AdPanelControl::Click() const {
    if (actions && actions->click) {
        auto click = actions->click; // the handler may close the panel
        click();
    }
}

} // namespace sdk
