/*
 * Replaces the ad network and the analytics backend with in-memory classes that record what the
 * game sends and answer through the same SDK interfaces. Initialization, ad loading and the
 * dependency check report back through sdk::Scheduler with no delay, while showing and closing an
 * ad call the listener directly. Tests read the public records and the open flag, and call Close
 * to end an advertisement.
 */
#pragma once
#include "sdk/AdMediation.h"
#include "sdk/AnalyticsService.h"
#include "sdk/Scheduler.h"
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fakes {

// An ad network that always has an interstitial ready and keeps a shown one
// open until the test closes it.
class Ads final : public sdk::AdMediation {
public:
    struct Show {
        sdk::AdFormat format;
        std::string unit;
    };
    std::vector<Show> shows;
    bool open = false;

    void SetInitializedHandler(std::function<void(const sdk::SdkConfiguration&)> h) override {
        initialized = std::move(h);
    }
    void SetSdkKey(std::string_view) override {}
    void Initialize() override {
        // The callback holds a bare this, so the object must still exist when the scheduler runs
        // it. The ready flag is raised before the handler is called, so a handler that asks
        // IsInitialized gets true.
        sdk::Scheduler::After(0.0, [this] {
            ready = true;
            if (initialized) initialized(sdk::SdkConfiguration{true});
        });
    }
    bool IsInitialized() const override { return ready; }
    void SetListener(sdk::AdFormat format, sdk::AdListener l) override {
        listeners[static_cast<size_t>(format)] = std::move(l);
    }
    void LoadAd(sdk::AdFormat format, const std::string& unit) override {
        sdk::Scheduler::After(0.0, [this, format, unit] {
            // The listener is looked up when the callback runs, not when the load is requested, so
            // one set in between is still told.
            if (auto& loaded = listeners[static_cast<size_t>(format)].loaded) loaded(unit, Info(unit));
        });
    }
    // Readiness depends on the format alone: neither Initialize nor LoadAd has to come first.
    bool IsAdReady(sdk::AdFormat format, const std::string&) const override { return format != sdk::AdFormat::Banner; }
    void ShowAd(sdk::AdFormat format, const std::string& unit) override {
        // The record and the shown state are complete before the displayed callback runs, so a
        // handler that calls Close at once finds the right format and unit.
        shows.push_back({format, unit});
        open = true;
        shownFormat = format;
        shownUnit = unit;
        if (auto& displayed = listeners[static_cast<size_t>(format)].displayed) displayed(unit, Info(unit));
    }
    // The player dismisses the advertisement on screen.
    void Close() {
        if (!open) return;
        // Cleared before the hidden callback: a handler that shows the next ad sets it again, and
        // clearing it afterwards would lose that.
        open = false;
        if (auto& hidden = listeners[static_cast<size_t>(shownFormat)].hidden) hidden(shownUnit, Info(shownUnit));
    }
    void CreateBanner(const std::string&, sdk::BannerPosition) override {}
    void SetBannerPosition(const std::string&, sdk::BannerPosition) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(const std::string&) override {}

private:
    static sdk::AdInfo Info(const std::string& unit) {
        sdk::AdInfo a;
        a.adUnitIdentifier = unit;
        a.networkName = "Fake";
        a.revenue = 0.001;
        return a;
    }
    std::function<void(const sdk::SdkConfiguration&)> initialized;
    // Indexed by the numeric value of the format, which must therefore stay below 3.
    sdk::AdListener listeners[3];
    sdk::AdFormat shownFormat = sdk::AdFormat::Interstitial;
    std::string shownUnit;
    bool ready = false;
};

// An analytics service that is ready at once and keeps what it is sent.
class Analytics final : public sdk::AnalyticsService {
public:
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, std::string>> texts;
        std::string Text(const std::string& key) const {
            for (const auto& [k, v] : texts)
                if (k == key) return v;
            // An absent key and a key with empty text look the same to the caller.
            return {};
        }
    };
    std::vector<Event> events;

    void CheckAndFixDependencies(std::function<void(sdk::DependencyStatus)> done) override {
        if (done) sdk::Scheduler::After(0.0, [done] { done(sdk::DependencyStatus::Available); });
    }
    void SetUserId(std::string_view) override {}
    void LogEvent(std::string_view name, std::span<const sdk::AnalyticsParameter> parameters) override {
        Event e{std::string(name), {}};
        // Only string values are kept; a parameter of another type is dropped, and Text then
        // returns an empty string for its name.
        for (const auto& p : parameters)
            if (const auto* text = std::get_if<std::string>(&p.value)) e.texts.emplace_back(p.name, *text);
        events.push_back(std::move(e));
    }
    void LogEvent(std::string_view name) override { events.push_back({std::string(name), {}}); }
    void SetUserProperty(std::string_view, std::optional<std::string_view>) override {}

    // Returns copies in the order they were logged, so events logged later don't change a result
    // already taken.
    std::vector<Event> Named(const std::string& name) const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.name == name) out.push_back(e);
        return out;
    }
};

} // namespace fakes
