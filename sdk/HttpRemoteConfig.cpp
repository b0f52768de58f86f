/*
 * Fetches settings with an HTTP GET and looks them up among the active values first, then the
 * defaults. Fetch ends early when offline, throttled or within the cache expiry; otherwise it
 * sends a request whose response goes to Answer. Both paths finish in End, which records the
 * outcome and calls the caller back. Fetched values stay apart until Activate makes them the
 * active ones. The last good body and its etag are also written to disk, so a later run can ask
 * whether they changed and reuse them on a 304.
 */
#include "sdk/HttpRemoteConfig.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "sdk/LocalRemoteConfig.h"
#include "sdk/Scheduler.h"
#include "sdk/WallClock.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace sdk {

namespace {

// The longest wait a peer can impose through Retry-After, 604800 seconds.
constexpr double kMaxRetryAfter = 7.0 * 86400.0;

std::string SecondsText(double s) {
    std::ostringstream text;
    text << s;
    return text.str();
}

std::chrono::system_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(s));
}

// "Sun, 06 Nov 1994 08:49:37 GMT", as seconds since 1970: a peer's year 3988
// does not fit the clock's nanoseconds.
std::optional<double> ReadHttpDate(std::string_view text) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string s(text);
    char weekday[4] = {}, month[4] = {}, zone[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // All eight fields must be read. The width of 3 leaves room for the terminating zero in each
    // 4-character buffer.
    if (std::sscanf(s.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", weekday, &day, month, &year, &hour, &minute, &second,
                    zone) != 8)
        return std::nullopt;
    if (std::string_view(zone) != "GMT") return std::nullopt;
    int mon = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string_view(month) == kMonths[i]) mon = i;
    // Second 60 admits a leap second, which timegm carries into the next minute.
    if (mon < 0 || day < 1 || day > 31 || year < 1970 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm takes the fields as UTC; mktime would shift them by the machine's time zone.
    return static_cast<double>(timegm(&tm));
}

} // namespace

HttpRemoteConfig::HttpRemoteConfig(Options o, std::shared_ptr<HttpClient> c)
    : options(std::move(o)), client(std::move(c)) {
    LoadCache();
}

HttpRemoteConfig::~HttpRemoteConfig() = default;

// Accepts both forms of the header, whole seconds or an HTTP date. With nullopt the caller falls
// back on its own wait.
std::optional<double> HttpRemoteConfig::RetryAfterSeconds(std::string_view value,
                                                          std::chrono::system_clock::time_point now) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        double s = 0.0;
        // Capping at each digit keeps a long number from growing without bound: "9999999" reaches
        // 604800 at its sixth digit and stays there.
        for (char c : value) s = std::min(s * 10.0 + (c - '0'), kMaxRetryAfter);
        return s;
    }
    const auto when = ReadHttpDate(value);
    if (!when) return std::nullopt;
    // A date 90 seconds ahead gives 90; one already past is negative and becomes 0.
    const double s = *when - std::chrono::duration<double>(now.time_since_epoch()).count();
    return std::clamp(s, 0.0, kMaxRetryAfter);
}

void HttpRemoteConfig::SetDefaults(const ConfigDefaults& values) {
    for (const auto& [key, value] : values) defaults[key] = LocalRemoteConfig::DefaultText(value);
}

void HttpRemoteConfig::Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) {
    const uint64_t id = nextId++;
    // Queued before any check, so that End finds the entry on every path and Info reports Pending
    // meanwhile.
    pending.push_back({id, std::move(done)});
    const auto now = WallClock::Now();
    if (options.online && !options.online()) {
        eng::Log::Warning("Remote config: fetch failed, no network");
        EndLater(id, FetchFailureReason::Error);
        return;
    }
    // Comes before the cache check, so a fetch during throttling fails even when recent values are
    // at hand.
    if (now < info.throttledEndTime) {
        eng::Log::Warning("Remote config: still throttled; no request until " +
                          WallClock::DateTimeText(info.throttledEndTime));
        EndLater(id, FetchFailureReason::Throttled);
        return;
    }
    // everSucceeded is set only by TakeValues, so a body loaded from disk does not count as
    // fetched. With an expiry of 3600, a fetch 600 seconds after a success ends here; an expiry of
    // 0 skips this shortcut.
    if (everSucceeded && cacheExpirySeconds > 0.0 &&
        std::chrono::duration<double>(now - info.fetchTime).count() < cacheExpirySeconds) {
        EndLater(id, std::nullopt); // served from what this run already has
        return;
    }
    HttpRequest request;
    request.url = options.url;
    request.timeoutSeconds = options.timeoutSeconds;
    request.headers.emplace_back("Accept", "application/json");
    // The tag is sent only with a kept body, because a 304 brings no values of its own.
    if (!etag.empty() && !cachedBody.empty()) request.headers.emplace_back("If-None-Match", etag);
    // The answer comes through the main-thread queue: make sure this engine drains it.
    if (eng::Engine::HasCurrent()) eng::Engine::Current().GetSystem<eng::MainThreadQueue>();
    // The client is shared and may outlive this object, so the callback checks the token before it
    // touches this.
    std::weak_ptr<int> token = alive;
    client->Send(std::move(request), [this, token, id](const HttpResponse& response) {
        if (!token.expired()) Answer(id, response);
    });
}

// Hands the end of a fetch to the scheduler, so that Fetch does not call done itself even when the
// outcome is already known.
void HttpRemoteConfig::EndLater(uint64_t id, std::optional<FetchFailureReason> failure) {
    std::weak_ptr<int> token = alive;
    Scheduler::After(0.0, [this, token, id, failure] {
        if (!token.expired()) End(id, failure);
    });
}

// Parses into a local map first: a body that fails leaves the fetched values, the flags and the
// fetch time as they were.
bool HttpRemoteConfig::TakeValues(std::string_view body) {
    ValueMap values;
    if (!LocalRemoteConfig::ParseValues(body, HttpClient::LoggedUrl(options.url), values)) return false;
    fetched = std::move(values);
    fetchedFresh = true;
    everSucceeded = true;
    info.fetchTime = WallClock::Now();
    return true;
}

void HttpRemoteConfig::Answer(uint64_t id, const HttpResponse& r) {
    const std::string url = HttpClient::LoggedUrl(options.url);
    std::optional<FetchFailureReason> failure;
    if (r.status == 0) {
        if (r.timedOut)
            eng::Log::Warning("Remote config: GET " + url + " timed out after " + SecondsText(options.timeoutSeconds) +
                              " s");
        else eng::Log::Warning("Remote config: GET " + url + " failed: " + r.error);
        failure = FetchFailureReason::Error;
    } else if (r.status == 200) {
        if (TakeValues(r.body)) {
            const std::string* tag = r.Header("etag");
            // An answer without an etag clears the old one, which would otherwise be paired with
            // the new body.
            etag = tag ? *tag : std::string();
            cachedBody = r.body;
            SaveCache();
        } else {
            failure = FetchFailureReason::Error;
        }
    } else if (r.status == 304) {
        // Parsing the kept body again also renews the fetch time. In a new run this is how values
        // from disk come into use.
        if (cachedBody.empty() || !TakeValues(cachedBody)) {
            eng::Log::Warning("Remote config: " + url + " answered 304 but no copy is kept");
            failure = FetchFailureReason::Error;
        }
    } else if (r.status == 429) {
        const std::string* header = r.Header("retry-after");
        const auto now = WallClock::Now();
        // "120" blocks requests for 120 seconds; a missing or unreadable header means
        // options.throttleSeconds.
        const std::optional<double> wait = header ? RetryAfterSeconds(*header, now) : std::nullopt;
        const double seconds = wait ? *wait : options.throttleSeconds;
        info.throttledEndTime = now + Seconds(seconds);
        eng::Log::Warning("Remote config: " + url + " answered HTTP 429; no request for " + SecondsText(seconds) +
                          " s");
        failure = FetchFailureReason::Throttled;
    } else {
        eng::Log::Warning("Remote config: GET " + url + " answered HTTP " + std::to_string(r.status));
        failure = FetchFailureReason::Error;
    }
    End(id, failure);
}

void HttpRemoteConfig::End(uint64_t id, std::optional<FetchFailureReason> failure) {
    auto it = std::find_if(pending.begin(), pending.end(), [id](const PendingFetch& p) { return p.id == id; });
    if (it == pending.end()) return;
    // Moved out and erased before the callback runs, since the callback may call Fetch, which adds
    // to pending and can invalidate the iterator.
    PendingFetch fetch = std::move(*it);
    pending.erase(it);
    FetchResult result;
    if (failure) {
        info.lastFetchStatus = LastFetchStatus::Failure;
        info.lastFetchFailureReason = *failure;
        result.isFaulted = true;
    } else {
        info.lastFetchStatus = LastFetchStatus::Success;
        info.lastFetchFailureReason = FetchFailureReason::Invalid;
    }
    if (fetch.done) fetch.done(result);
}

// The stored status is that of the last fetch to end; Pending is set only on the copy, while at
// least one fetch waits.
ConfigInfo HttpRemoteConfig::Info() const {
    ConfigInfo copy = info;
    if (!pending.empty()) copy.lastFetchStatus = LastFetchStatus::Pending;
    return copy;
}

// Returns false when nothing new has arrived since the last call. The active map is replaced
// whole, so a key missing from the new values falls back to its default.
bool HttpRemoteConfig::Activate() {
    if (!fetchedFresh) return false;
    active = fetched;
    fetchedFresh = false;
    return true;
}

ConfigValue HttpRemoteConfig::GetValue(std::string_view key) const {
    if (auto it = active.find(key); it != active.end()) return {it->second, ConfigValue::Source::Remote};
    if (auto it = defaults.find(key); it != defaults.end()) return {it->second, ConfigValue::Source::Default};
    return {};
}

// Restores only the tag and the body, not the values, which GetValue cannot see until a fetch
// takes them and Activate runs.
void HttpRemoteConfig::LoadCache() {
    if (options.cacheFile.empty()) return;
    std::ifstream in(options.cacheFile, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    // A copy of another URL's answer says nothing about this one.
    auto isText = [&doc](const char* key) { return doc.is_object() && doc.contains(key) && doc.at(key).is_string(); };
    // Everything is checked before either member is set, so the tag and body are taken together or
    // not at all.
    if (!isText("url") || doc.at("url") != options.url || !isText("etag") || !isText("body")) {
        if (doc.is_discarded())
            eng::Log::Warning("Remote config: " + options.cacheFile + " is not valid JSON; not used");
        return;
    }
    etag = doc.at("etag").get<std::string>();
    cachedBody = doc.at("body").get<std::string>();
}

void HttpRemoteConfig::SaveCache() const {
    if (options.cacheFile.empty()) return;
    const nlohmann::json doc = {{"url", options.url}, {"etag", etag}, {"body", cachedBody}};
    const std::filesystem::path file(options.cacheFile);
    const std::string temp = options.cacheFile + ".tmp";
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    {
        // The inner scope closes the stream before the file is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The replace handler substitutes invalid UTF-8, where the default one would throw.
        out << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!out) {
            eng::Log::Warning("Remote config: cannot write " + temp + "; the next start asks without If-None-Match");
            return;
        }
    }
    // A rename never leaves half a file behind.
    std::filesystem::rename(temp, file, ec);
    if (ec) eng::Log::Warning("Remote config: cannot write " + options.cacheFile + ": " + ec.message());
}

} // namespace sdk
