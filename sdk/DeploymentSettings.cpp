/*
 * Reads deployment settings from JSON text and checks them. Load fetches the file and hands its
 * text to Parse, which goes through the sections and writes accepted values over the defaults. A
 * wrong entry does not end the reading: Reader logs it and adds it to the errors of the result. An
 * SDK key or ad unit id of the wrong form is reported but still stored, so IdentifiersValid tells
 * afterwards whether they can be used.
 */
#include "sdk/DeploymentSettings.h"
#include "engine/core/Log.h"
#include "sdk/HttpClient.h"
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sdk {

namespace {

using Json = nlohmann::json;

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A file name that stays inside the settings folder: relative, no "..".
bool IsContainedName(const std::string& name) {
    if (name.empty()) return false;
    const std::filesystem::path p(name);
    // On Windows "C:file" has a root name and "\file" a root directory although neither is
    // absolute, hence the three tests.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Whole path parts are compared: "a/../b" is refused, while "..b" is an ordinary name.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Holds references to the result and the parsed document, so both must outlive it. The typed
// readers share one rule: a null object or an absent key leaves the target alone without a
// message.
struct Reader {
    DeploymentSettings& out;
    const Json& root;

    // Returns null for an absent section, silently, and for one that is not an object, with a
    // fault. The readers accept that null, so Parse need not test it.
    const Json* Section(const char* name, std::initializer_list<const char*> known) {
        if (!root.contains(name)) return nullptr;
        const Json& s = root.at(name);
        if (!s.is_object()) {
            Fault(name, "must be an object", false);
            return nullptr;
        }
        Unknown(s, name, known);
        return &s;
    }

    void Unknown(const Json& obj, const std::string& where, std::initializer_list<const char*> known) {
        for (const auto& [key, value] : obj.items()) {
            bool found = false;
            for (const char* k : known) found = found || key == k;
            // An unknown key is reported by its path, such as "delivery.color", or by the key
            // alone at the top level.
            if (!found) Fault(where.empty() ? key : where + "." + key, "is not a known setting; ignored", false);
        }
    }

    // The identifier flag chooses between an error and a warning in the log; the line goes into
    // errors in both cases.
    void Fault(const std::string& field, const std::string& what, bool identifier) {
        std::string line = out.source + ": " + field + " " + what;
        if (identifier) eng::Log::Error(line);
        else eng::Log::Warning(line);
        out.errors.push_back(std::move(line));
    }

    void Number(const Json* obj, const std::string& where, const char* key, double min, double max, double& target) {
        if (!obj || !obj->contains(key)) return;
        const Json& v = obj->at(key);
        const std::string field = where + "." + key;
        // Both limits are allowed values. For a range of 0 to 1, 1.0 is taken and 1.01 is refused,
        // leaving the target as it was.
        if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) {
            std::ostringstream what;
            what << "must be a number from " << min << " to " << max << "; keeping " << target;
            Fault(field, what.str(), false);
            return;
        }
        target = v.get<double>();
    }

    void Text(const Json* obj, const std::string& where, const char* key, std::string& target, bool identifier) {
        if (!obj || !obj->contains(key)) return;
        const Json& v = obj->at(key);
        if (!v.is_string()) {
            Fault(where + "." + key, "must be a text", identifier);
            return;
        }
        target = v.get<std::string>();
    }

    // An http(s) URL, or a path on the page's own site; anything else is refused and the local files stay.
    void Url(const Json* obj, const std::string& where, const char* key, std::string& target) {
        // Read into a local first, so a refused text does not reach the target.
        std::string text;
        Text(obj, where, key, text, false);
        // An absent, empty or non-text value ends here with the target unchanged; Text has already
        // reported the last of these.
        if (text.empty()) return;
        if (HttpClient::IsAbsoluteHttpUrl(text) || HttpClient::IsRelativeUrl(text)) {
            target = text;
            return;
        }
        Fault(where + "." + key,
              "must be an http:// or https:// URL, or a path on the page's own site (it is \"" +
                  HttpClient::LoggedUrl(text) + "\"); the local file is used",
              false);
    }

    void Whole(const Json* obj, const std::string& where, const char* key, int min, int max, int& target) {
        if (!obj || !obj->contains(key)) return;
        const Json& v = obj->at(key);
        // A number written as 500.0 is refused, since JSON parsing makes it a floating-point
        // value. The range is checked in 64 bits, before the cast to int could cut anything off.
        if (!v.is_number_integer() || v.get<int64_t>() < min || v.get<int64_t>() > max) {
            Fault(where + "." + key,
                  "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) + "; keeping " +
                      std::to_string(target),
                  false);
            return;
        }
        target = static_cast<int>(v.get<int64_t>());
    }

    void Flag(const Json* obj, const std::string& where, const char* key, bool& target) {
        if (!obj || !obj->contains(key)) return;
        const Json& v = obj->at(key);
        // Numbers and texts such as 1 or "true" do not count as flags.
        if (!v.is_boolean()) {
            Fault(where + "." + key, std::string("must be true or false; keeping ") + (target ? "true" : "false"),
                  false);
            return;
        }
        target = v.get<bool>();
    }
};

} // namespace

bool DeploymentSettings::IsSdkKeyForm(std::string_view key) {
    if (key.size() != 86) return false;
    for (char c : key)
        if (!IsKeyChar(c)) return false;
    return true;
}

bool DeploymentSettings::IsAdUnitIdForm(std::string_view id) {
    if (id.size() != 16) return false;
    // Upper-case hexadecimal digits are refused too.
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string DeploymentSettings::Mask(std::string_view secret) {
    // The last four characters of a short secret would give away half of it or more, so up to
    // eight characters are hidden completely. "abcdefghij" becomes "****ghij".
    if (secret.size() <= 8) return "****";
    return "****" + std::string(secret.substr(secret.size() - 4));
}

bool DeploymentSettings::IdentifiersValid() const {
    return IsSdkKeyForm(sdkKey) && IsAdUnitIdForm(interstitialAdUnitId) && IsAdUnitIdForm(rewardedAdUnitId) &&
           IsAdUnitIdForm(bannerAdUnitId);
}

DeploymentSettings DeploymentSettings::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!in) {
        // An unreadable file is treated as an empty document, which gives the defaults and runs
        // the same checks on the identifiers.
        DeploymentSettings s = Parse("{}", path, folder);
        const std::string line = path + ": cannot read the deployment settings; advertisements stay off";
        eng::Log::Error(line);
        // Put in front, so the cause comes before the faults that follow from it.
        s.errors.insert(s.errors.begin(), line);
        return s;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, folder);
}

DeploymentSettings DeploymentSettings::Parse(std::string_view text, const std::string& sourceName,
                                             const std::string& folder) {
    DeploymentSettings s;
    s.source = sourceName;
    // Set before anything is read, so the default path stays in place if the file name is refused
    // further down.
    s.remoteConfig.file = (std::filesystem::path(folder) / kDefaultRemoteConfigFile).string();

    // The last argument turns exceptions off; malformed text gives a discarded value, which the
    // readable test catches.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    const Json empty = Json::object();
    const bool readable = !doc.is_discarded() && doc.is_object();
    // Both choices are named objects of the same type, so the reader refers to one of them and not
    // to a temporary copy. With the empty one, the steps below run as they would for "{}".
    Reader r{s, readable ? doc : empty};
    if (!readable) r.Fault("(whole file)", "is not a JSON object", true);
    r.Unknown(r.root, "", {"adMediation", "analytics", "delivery", "remoteConfig", "network"});

    const Json* ads =
        r.Section("adMediation", {"sdkKey", "interstitialAdUnitId", "rewardedAdUnitId", "bannerAdUnitId", "testMode"});
    r.Text(ads, "adMediation", "sdkKey", s.sdkKey, true);
    r.Text(ads, "adMediation", "interstitialAdUnitId", s.interstitialAdUnitId, true);
    r.Text(ads, "adMediation", "rewardedAdUnitId", s.rewardedAdUnitId, true);
    r.Text(ads, "adMediation", "bannerAdUnitId", s.bannerAdUnitId, true);
    // The form is checked on the stored value, whether or not the section was present. The message
    // shows the length and the masked key, because it goes to the log.
    if (!IsSdkKeyForm(s.sdkKey))
        r.Fault("adMediation.sdkKey",
                "must be 86 characters of letters, digits, '-' or '_' (it has " + std::to_string(s.sdkKey.size()) +
                    " characters, " + Mask(s.sdkKey) + ")",
                true);
    const std::pair<const char*, const std::string*> units[] = {{"interstitialAdUnitId", &s.interstitialAdUnitId},
                                                                {"rewardedAdUnitId", &s.rewardedAdUnitId},
                                                                {"bannerAdUnitId", &s.bannerAdUnitId}};
    for (const auto& [name, value] : units)
        if (!IsAdUnitIdForm(*value))
            r.Fault(std::string("adMediation.") + name,
                    "must be 16 lowercase hexadecimal characters (it is \"" + *value + "\")", true);

    // Stays null unless testMode is an object, and the reads below then keep the defaults.
    const Json* test = nullptr;
    if (ads && ads->contains("testMode")) {
        const Json& t = ads->at("testMode");
        if (t.is_object()) {
            test = &t;
            r.Unknown(t, "adMediation.testMode",
                      {"seed", "initDelay", "fillRate", "loadLatency", "displayFailureRate", "interstitialRevenue",
                       "rewardedRevenue", "bannerRevenue", "networkName", "autoCloseSeconds", "bannerRefreshSeconds"});
        } else {
            r.Fault("adMediation.testMode", "must be an object", false);
        }
    }
    const std::string tm = "adMediation.testMode";
    AdTestMode& a = s.adTestMode;
    if (test && test->contains("seed")) {
        const Json& v = test->at("seed");
        // Whole cannot be used here because its range is that of an int, while the seed takes the
        // full unsigned 64 bits. Both -1 and 2.0 are refused.
        if (v.is_number_unsigned()) a.seed = v.get<uint64_t>();
        else r.Fault(tm + ".seed", "must be a whole number of at least 0; keeping " + std::to_string(a.seed), false);
    }
    r.Number(test, tm, "initDelay", 0.0, 3600.0, a.initDelay);
    r.Number(test, tm, "fillRate", 0.0, 1.0, a.fillRate);
    r.Number(test, tm, "loadLatency", 0.0, 3600.0, a.loadLatency);
    r.Number(test, tm, "displayFailureRate", 0.0, 1.0, a.displayFailureRate);
    r.Number(test, tm, "interstitialRevenue", 0.0, 1000.0, a.interstitialRevenue);
    r.Number(test, tm, "rewardedRevenue", 0.0, 1000.0, a.rewardedRevenue);
    r.Number(test, tm, "bannerRevenue", 0.0, 1000.0, a.bannerRevenue);
    r.Text(test, tm, "networkName", a.networkName, false);
    r.Number(test, tm, "autoCloseSeconds", 0.0, 3600.0, a.autoCloseSeconds);
    r.Number(test, tm, "bannerRefreshSeconds", 0.0, 86400.0, a.bannerRefreshSeconds);

    const Json* an = r.Section("analytics", {"dependencyStatus", "dependencyDelay", "collectorUrl"});
    // Starts with the name of the current status, so an absent setting parses back to the same
    // value.
    std::string status(DependencyStatusName(s.analytics.dependencyStatus));
    r.Text(an, "analytics", "dependencyStatus", status, false);
    // On failure the parser leaves the status as it was.
    if (!ParseDependencyStatus(status, s.analytics.dependencyStatus))
        r.Fault("analytics.dependencyStatus", "names no dependency status (\"" + status + "\"); keeping Available",
                false);
    r.Number(an, "analytics", "dependencyDelay", 0.0, 3600.0, s.analytics.dependencyDelay);
    r.Url(an, "analytics", "collectorUrl", s.analytics.collectorUrl);

    const Json* dl =
        r.Section("delivery", {"batchRecords", "flushSeconds", "timeoutSeconds", "queueMaxRecords", "queueMaxBytes"});
    Delivery& d = s.delivery;
    // The lower limit of 1 rules out an empty batch.
    r.Whole(dl, "delivery", "batchRecords", 1, 100000, d.batchRecords);
    r.Number(dl, "delivery", "flushSeconds", 0.0, 3600.0, d.flushSeconds);
    r.Number(dl, "delivery", "timeoutSeconds", 0.1, 600.0, d.timeoutSeconds);
    r.Whole(dl, "delivery", "queueMaxRecords", 1, 10000000, d.queueMaxRecords);
    r.Number(dl, "delivery", "queueMaxBytes", 1024.0, 1024.0 * 1024 * 1024, d.queueMaxBytes);

    const Json* rc =
        r.Section("remoteConfig", {"file", "fetchLatency", "throttled", "throttleSeconds", "url", "timeoutSeconds"});
    // An absent name is handled like the default one and takes the same path through the check
    // below.
    std::string file = kDefaultRemoteConfigFile;
    r.Text(rc, "remoteConfig", "file", file, false);
    if (IsContainedName(file)) s.remoteConfig.file = (std::filesystem::path(folder) / file).string();
    else
        r.Fault("remoteConfig.file",
                "must name a file inside the settings folder; using " + std::string(kDefaultRemoteConfigFile), false);
    r.Number(rc, "remoteConfig", "fetchLatency", 0.0, 3600.0, s.remoteConfig.fetchLatency);
    r.Flag(rc, "remoteConfig", "throttled", s.remoteConfig.throttled);
    r.Number(rc, "remoteConfig", "throttleSeconds", 0.0, 7.0 * 86400.0, s.remoteConfig.throttleSeconds);
    r.Url(rc, "remoteConfig", "url", s.remoteConfig.url);
    r.Number(rc, "remoteConfig", "timeoutSeconds", 0.1, 600.0, s.remoteConfig.timeoutSeconds);

    const Json* net = r.Section("network", {"reachability"});
    // An absent setting or one that is not a text keeps this word and so selects the platform's
    // own source.
    std::string reach = "platform";
    r.Text(net, "network", "reachability", reach, false);
    if (reach == "platform") s.reachability = ReachabilitySource::Platform;
    else if (reach == "none") s.reachability = ReachabilitySource::NotReachable;
    else if (reach == "carrier") s.reachability = ReachabilitySource::CarrierDataNetwork;
    else if (reach == "lan") s.reachability = ReachabilitySource::LocalAreaNetwork;
    else
        r.Fault("network.reachability", "must be \"platform\", \"none\", \"carrier\" or \"lan\"; using \"platform\"",
                false);
    return s;
}

std::string DeploymentSettings::PathFromArguments(int argc, const char* const* argv, std::string fallback) {
    const std::string_view option = "--deployment";
    // Starts at 1 because the first argument is the program's name. The first usable option wins,
    // written as "--deployment path" or "--deployment=path".
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == option && i + 1 < argc && argv[i + 1]) return argv[i + 1];
        // The size test wants at least one character after the equals sign, so a bare
        // "--deployment=" is passed over and the search goes on.
        if (arg.size() > option.size() + 1 && arg.substr(0, option.size()) == option && arg[option.size()] == '=')
            return std::string(arg.substr(option.size() + 1));
    }
    return fallback;
}

} // namespace sdk
