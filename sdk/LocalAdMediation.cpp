/*
 * Simulates the life of advertisements: requests change the state of a unit or banner, and the
 * outcomes reach the listener through Deliver and the Scheduler. An interstitial or rewarded unit
 * goes from loading to ready to showing, and must be loaded again after a show. A banner, once
 * created, loads and refreshes in a loop and pays once per loaded ad while visible. The key has to
 * be set before Initialize, and loads or banners asked for before initialisation finishes are
 * turned down. Fill and display draws share one generator, so the order of calls decides which
 * request gets which number.
 */
#include "sdk/LocalAdMediation.h"
#include "engine/core/Log.h"
#include "sdk/Scheduler.h"

namespace sdk {

namespace {

std::string Describe(AdFormat format, const std::string& id) { return std::string(AdFormatName(format)) + " " + id; }

void Say(const std::string& line) { eng::Log::Info("Ads test mode: " + line); }

} // namespace

LocalAdMediation::LocalAdMediation(Options o) : options(std::move(o)), random(options.testMode.seed) {}

LocalAdMediation::~LocalAdMediation() = default;

// Queued functions capture a raw this. The weak token expires when the mediation is destroyed, so
// a function still waiting in the Scheduler then does nothing instead of touching a dead object.
void LocalAdMediation::Deliver(double delay, std::function<void()> fn) {
    std::weak_ptr<int> token = alive;
    Scheduler::After(delay, [token, fn = std::move(fn)] {
        if (!token.expired()) fn();
    });
}

void LocalAdMediation::SetInitializedHandler(std::function<void(const SdkConfiguration&)> handler) {
    initializedHandler = std::move(handler);
}

void LocalAdMediation::SetSdkKey(std::string_view value) { key = std::string(value); }

void LocalAdMediation::Initialize() {
    // A refused key sets neither flag, so Initialize can be called again after a corrected
    // SetSdkKey.
    if (initializing || initialized) return;
    if (!DeploymentSettings::IsSdkKeyForm(key)) {
        eng::Log::Error("Ads test mode: SDK key " + DeploymentSettings::Mask(key) +
                        " does not have the form of a key; the SDK stays uninitialised");
        return;
    }
    initializing = true;
    Say("initialising with key " + DeploymentSettings::Mask(key));
    Deliver(options.testMode.initDelay, [this] {
        // Both flags change before the handler runs, so the handler can load ads or create banners
        // straight away.
        initializing = false;
        initialized = true;
        Say("SDK initialised");
        if (auto handler = initializedHandler) handler(SdkConfiguration{true});
    });
}

void LocalAdMediation::SetListener(AdFormat format, AdListener listener) { ListenerFor(format) = std::move(listener); }

// Adds the unit on first use. The reference points into a vector and dies when another unit is
// added, so deferred work captures format and id and looks the unit up again.
LocalAdMediation::Unit& LocalAdMediation::UnitFor(AdFormat format, const std::string& id) {
    for (auto& u : units)
        if (u.format == format && u.id == id) return u;
    Unit& unit = units.emplace_back();
    unit.format = format;
    unit.id = id;
    return unit;
}

// Unlike UnitFor this adds nothing, so asking about an unknown unit leaves the list unchanged.
const LocalAdMediation::Unit* LocalAdMediation::FindUnit(AdFormat format, const std::string& id) const {
    for (const auto& u : units)
        if (u.format == format && u.id == id) return &u;
    return nullptr;
}

double LocalAdMediation::RevenueFor(AdFormat format) const {
    switch (format) {
    case AdFormat::Interstitial: return options.testMode.interstitialRevenue;
    case AdFormat::Rewarded: return options.testMode.rewardedRevenue;
    case AdFormat::Banner: return options.testMode.bannerRevenue;
    }
    return 0.0;
}

// Revenue is left out here; ShowAd and PayBanner put it into their own copies. The creative
// counter is shared by all formats: a first interstitial gets local-creative-1 and a banner loaded
// next gets local-creative-2.
AdInfo LocalAdMediation::NewAd(AdFormat format, const std::string& id) {
    AdInfo ad;
    ad.adUnitIdentifier = id;
    ad.adFormat = std::string(AdFormatName(format));
    ad.networkName = options.testMode.networkName;
    ad.networkPlacement = "local-" + std::string(AdFormatName(format));
    ad.creativeIdentifier = "local-creative-" + std::to_string(++creativeCount);
    return ad;
}

void LocalAdMediation::FailLoad(AdFormat format, const std::string& id, AdErrorCode code, const std::string& message) {
    Say("load " + Describe(format, id) + " failed: " + std::string(AdErrorCodeName(code)));
    if (auto handler = ListenerFor(format).loadFailed) handler(id, AdError{code, message});
}

void LocalAdMediation::LoadAd(AdFormat format, const std::string& id) {
    if (format == AdFormat::Banner) {
        eng::Log::Warning("Ads test mode: banners load by themselves once created");
        return;
    }
    Unit& unit = UnitFor(format, id);
    if (unit.loading) return; // the load in flight answers for both requests
    Say("load " + Describe(format, id));
    // A ready unit answers with the ad it already holds. No random number is drawn and no creative
    // is counted, so a repeated load does not shift later outcomes.
    if (unit.ready) {
        const AdInfo ad = unit.ad;
        Deliver(0.0, [this, format, id, ad] {
            if (auto handler = ListenerFor(format).loaded) handler(id, ad);
        });
        return;
    }
    // These early failures leave loading unset, so each such request gets its own answer and a
    // later one can start normally.
    if (!initialized) {
        Deliver(0.0, [this, format, id] { FailLoad(format, id, AdErrorCode::NotInitialized, "SDK not initialised"); });
        return;
    }
    if (!DeploymentSettings::IsAdUnitIdForm(id)) {
        Deliver(0.0, [this, format, id] { FailLoad(format, id, AdErrorCode::InvalidAdUnit, "unknown ad unit"); });
        return;
    }
    unit.loading = true;
    Deliver(options.testMode.loadLatency, [this, format, id] { FinishLoad(format, id); });
}

void LocalAdMediation::FinishLoad(AdFormat format, const std::string& id) {
    // Cleared before any handler runs, so a loadFailed handler may call LoadAd again at once
    // without being taken for a duplicate.
    UnitFor(format, id).loading = false;
    // Checked when the latency is over, so a connection lost during the load counts. An offline
    // failure returns before the draw and uses up no random number.
    if (!Online()) {
        FailLoad(format, id, AdErrorCode::NoNetwork, "no internet connection");
        return;
    }
    // With a fillRate of 0.8 a draw of 0.79 is filled and a draw of 0.8 is not.
    if (random.NextFloat() >= options.testMode.fillRate) {
        FailLoad(format, id, AdErrorCode::NoFill, "no advertisement available");
        return;
    }
    Unit& unit = UnitFor(format, id);
    unit.ready = true;
    unit.ad = NewAd(format, id);
    // The handler gets a copy because it may request another unit, which can move the vector that
    // holds this one.
    const AdInfo ad = unit.ad;
    Say("loaded " + Describe(format, id) + " from " + ad.networkName);
    if (auto handler = ListenerFor(format).loaded) handler(id, ad);
}

bool LocalAdMediation::IsAdReady(AdFormat format, const std::string& id) const {
    const Unit* unit = FindUnit(format, id);
    return unit && unit->ready;
}

bool LocalAdMediation::IsAdShowing(AdFormat format, const std::string& id) const {
    const Unit* unit = FindUnit(format, id);
    return unit && unit->showing;
}

void LocalAdMediation::FailDisplay(AdFormat format, const std::string& id, const AdInfo& ad, AdErrorCode code) {
    UnitFor(format, id).showing = false;
    Say("show " + Describe(format, id) + " failed: " + std::string(AdErrorCodeName(code)));
    if (auto handler = ListenerFor(format).displayFailed)
        handler(id, AdError{code, "the advertisement could not be shown"}, ad);
}

void LocalAdMediation::ShowAd(AdFormat format, const std::string& id) {
    if (format == AdFormat::Banner) {
        ShowBanner(id);
        return;
    }
    Unit& unit = UnitFor(format, id);
    if (!unit.ready) {
        // Nothing was loaded, so the failure carries an ad with just the unit and format filled
        // in.
        AdInfo ad;
        ad.adUnitIdentifier = id;
        ad.adFormat = std::string(AdFormatName(format));
        Deliver(0.0, [this, format, id, ad] { FailDisplay(format, id, ad, AdErrorCode::NotReady); });
        return;
    }
    // Showing uses up the ad even if the display then fails; the unit needs another load before
    // its next show.
    unit.ready = false;
    unit.showing = true;
    AdInfo ad = unit.ad;
    Say("show " + Describe(format, id));
    // One number is drawn for each show of a ready ad, even at a rate of 0. With a rate of 0.1 a
    // draw of 0.05 fails and a draw of 0.1 displays.
    if (random.NextFloat() < options.testMode.displayFailureRate) {
        Deliver(0.0, [this, format, id, ad] { FailDisplay(format, id, ad, AdErrorCode::DisplayFailed); });
        return;
    }
    // Set after the failure branch and on the local copy, so neither a failed display nor the
    // stored ad carries this amount.
    ad.revenue = RevenueFor(format);
    // The panel opens last, so displayed and revenuePaid are reported before the ad can be closed.
    Deliver(0.0, [this, format, id, ad] {
        Say("displayed " + Describe(format, id));
        if (auto handler = ListenerFor(format).displayed) handler(id, ad);
        if (auto handler = ListenerFor(format).revenuePaid) handler(id, ad);
        OpenPanel(format, id, ad);
    });
}

// Hands the panel two actions that may outlive this object. Each checks the token first, because
// calling Deliver on a destroyed object would already be invalid, and then queues the result
// rather than calling the listener from inside the panel's own code.
void LocalAdMediation::OpenPanel(AdFormat format, const std::string& id, const AdInfo& ad) {
    auto actions = std::make_shared<AdPanelControl::Actions>();
    std::weak_ptr<int> token = alive;
    actions->close = [this, token, format, id, ad] {
        if (!token.expired()) Deliver(0.0, [this, format, id, ad] { ClosePanel(format, id, ad); });
    };
    actions->click = [this, token, format, id, ad] {
        if (token.expired()) return;
        Deliver(0.0, [this, format, id, ad] {
            Say("clicked " + Describe(format, id));
            if (auto handler = ListenerFor(format).clicked) handler(id, ad);
        });
    };
    AdPanelControl control(actions);
    if (panelHook) {
        AdPanelRequest request{format, id, ad.networkName, ad.revenue};
        // The copy keeps the running hook alive if it installs another one through
        // SetTestPanelHook.
        auto hook = panelHook;
        hook(request, control);
    } else {
        Deliver(options.testMode.autoCloseSeconds, [control] { control.Close(); });
    }
}

// Each close of a rewarded ad grants the reward, and does so before hidden, so a game that resumes
// on hidden already has it. The showing flag is cleared first, so handlers see the unit as closed.
void LocalAdMediation::ClosePanel(AdFormat format, const std::string& id, const AdInfo& ad) {
    UnitFor(format, id).showing = false;
    if (format == AdFormat::Rewarded) {
        Say("reward granted " + Describe(format, id));
        if (auto handler = ListenerFor(format).rewardReceived) handler(id, AdReward{"reward", 1}, ad);
    }
    Say("hidden " + Describe(format, id));
    if (auto handler = ListenerFor(format).hidden) handler(id, ad);
}

// --- banners ---

LocalAdMediation::Banner* LocalAdMediation::FindBanner(const std::string& id) {
    for (auto& b : banners)
        if (b.id == id) return &b;
    return nullptr;
}

const LocalAdMediation::Banner* LocalAdMediation::FindBanner(const std::string& id) const {
    for (const auto& b : banners)
        if (b.id == id) return &b;
    return nullptr;
}

bool LocalAdMediation::IsBannerCreated(const std::string& id) const { return FindBanner(id) != nullptr; }

bool LocalAdMediation::IsBannerShowing(const std::string& id) const {
    const Banner* b = FindBanner(id);
    return b && b->visible;
}

void LocalAdMediation::CreateBanner(const std::string& id, BannerPosition position) {
    if (!initialized) {
        eng::Log::Error("Ads test mode: banner " + id + " created before the SDK initialised; ignored");
        return;
    }
    // Creating a known banner again just moves it; a second entry would also start a second
    // refresh loop.
    if (Banner* existing = FindBanner(id)) {
        existing->position = position;
        return;
    }
    if (!DeploymentSettings::IsAdUnitIdForm(id)) {
        Deliver(0.0, [this, id] { FailLoad(AdFormat::Banner, id, AdErrorCode::InvalidAdUnit, "unknown ad unit"); });
        return;
    }
    Banner& banner = banners.emplace_back();
    banner.id = id;
    banner.position = position;
    Say("banner " + id + " created");
    LoadBanner(id);
}

// Forms a loop with FinishBannerLoad: with a latency of 1 second and a refresh of 30, attempts
// finish about 31 seconds apart.
void LocalAdMediation::LoadBanner(const std::string& id) {
    Deliver(options.testMode.loadLatency, [this, id] { FinishBannerLoad(id); });
}

void LocalAdMediation::FinishBannerLoad(const std::string& id) {
    if (!FindBanner(id)) return;
    if (!Online()) FailLoad(AdFormat::Banner, id, AdErrorCode::NoNetwork, "no internet connection");
    else if (random.NextFloat() >= options.testMode.fillRate)
        FailLoad(AdFormat::Banner, id, AdErrorCode::NoFill, "no advertisement available");
    else {
        AdInfo ad = NewAd(AdFormat::Banner, id);
        Banner* banner = FindBanner(id);
        banner->loaded = true;
        // A fresh ad may earn again. A failed refresh skips this branch, so the previous ad and
        // its paid state stay.
        banner->paid = false;
        banner->ad = ad;
        Say("loaded " + Describe(AdFormat::Banner, id) + " from " + ad.networkName);
        if (auto handler = ListenerFor(AdFormat::Banner).loaded) handler(id, ad);
        // Looked up again because the handler may have hidden the banner or created another, which
        // can move the vector. A hidden banner is paid later, by ShowBanner.
        if (Banner* b = FindBanner(id); b && b->visible && !b->paid) PayBanner(*b);
    }
    // Runs after failures too, which is how a banner recovers from no fill or no network. At 0 or
    // below there is one attempt and no retry.
    if (options.testMode.bannerRefreshSeconds > 0.0)
        Deliver(options.testMode.bannerRefreshSeconds, [this, id] { LoadBanner(id); });
}

// Marks the ad paid before calling out, so a handler that hides and shows the banner cannot earn
// twice. The ad and id are copied since the handler may invalidate the reference.
void LocalAdMediation::PayBanner(Banner& banner) {
    banner.paid = true;
    AdInfo ad = banner.ad;
    ad.revenue = RevenueFor(AdFormat::Banner);
    const std::string id = banner.id;
    Say("banner " + id + " impression");
    if (auto handler = ListenerFor(AdFormat::Banner).revenuePaid) handler(id, ad);
}

void LocalAdMediation::SetBannerPosition(const std::string& id, BannerPosition position) {
    if (Banner* b = FindBanner(id)) b->position = position;
}

void LocalAdMediation::ShowBanner(const std::string& id) {
    Banner* b = FindBanner(id);
    if (!b) {
        eng::Log::Warning("Ads test mode: no banner " + id + " to show");
        return;
    }
    if (b->visible) return;
    b->visible = true;
    Say("banner " + id + " shown");
    // Checks everything again on delivery: the banner may have been hidden, or a load finishing
    // meanwhile may have paid. If nothing is loaded yet, FinishBannerLoad pays instead.
    Deliver(0.0, [this, id] {
        if (Banner* shown = FindBanner(id); shown && shown->visible && shown->loaded && !shown->paid) PayBanner(*shown);
    });
}

void LocalAdMediation::HideBanner(const std::string& id) {
    Banner* b = FindBanner(id);
    if (!b || !b->visible) return;
    // Loading and refreshing go on while hidden, and paid is kept, so showing the same ad again
    // brings no second payment.
    b->visible = false;
    Say("banner " + id + " hidden");
}

} // namespace sdk
