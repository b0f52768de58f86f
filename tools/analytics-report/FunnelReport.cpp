/*
 * Turns a flat list of analytics records into per-level and per-player figures in one pass over
 * the records sorted by session. The constructor does the work: it gathers sets, lists and sums
 * keyed by level or player, then boils them down into the public members. ToJson only reads those
 * members, so it can be called repeatedly. The helpers read parameters that may be JSON strings or
 * numbers.
 */
#include "tools/analytics-report/FunnelReport.h"
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// A value that is not a string comes back as its JSON text, so 3 and "3" both give "3"; a missing
// key gives an empty string.
std::string Text(const nlohmann::json& params, const char* key) {
    if (!params.contains(key)) return {};
    const auto& v = params.at(key);
    return v.is_string() ? v.get<std::string>() : v.dump();
}

std::optional<double> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12" parses, "12s" gives nothing.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return v;
}

std::optional<int> LevelOf(const nlohmann::json& params) {
    const auto v = Number(Text(params, "level"));
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. "3" gives 3; "3.5" and "0" give nothing.
    if (!v || *v < 1 || *v > 1e9 || *v != static_cast<int>(*v)) return std::nullopt;
    return static_cast<int>(*v);
}

} // namespace

FunnelReport::FunnelReport(const std::vector<AnalyticsRecord>& records) {
    std::vector<const AnalyticsRecord*> sorted;
    sorted.reserve(records.size());
    for (const auto& r : records) sorted.push_back(&r);
    // Sorting makes each session one contiguous run in record order, which the loop below depends
    // on.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AnalyticsRecord* a, const AnalyticsRecord* b) {
        return a->session != b->session ? a->session < b->session : a->order < b->order;
    });

    std::map<int, std::set<std::string>> started, finished;
    std::map<int, std::vector<double>> durations;
    std::map<int, int> ads;
    std::map<int, double> revenue;
    std::map<std::string, std::set<std::string>> playerSessions;

    for (size_t i = 0; i < sorted.size();) {
        size_t end = i;
        while (end < sorted.size() && sorted[end]->session == sorted[i]->session) ++end;
        std::optional<int> current;
        // Looks ahead for the session's first readable level, so an ad that precedes any level
        // record still has a level to go to.
        for (size_t k = i; k < end && !current; ++k)
            if (sorted[k]->name == "level_status") current = LevelOf(sorted[k]->parameters);
        for (size_t k = i; k < end; ++k) {
            const AnalyticsRecord& r = *sorted[k];
            // Done before the kind test, so records that are not events also count towards players
            // and sessions.
            if (!r.player.empty()) playerSessions[r.player].insert(r.session);
            if (r.kind != "event") continue;
            if (r.name == "level_status") {
                const auto level = LevelOf(r.parameters);
                if (!level) continue;
                current = level;
                const std::string action = Text(r.parameters, "action_name");
                // Sets hold players, so replaying a level does not count anyone twice, while
                // durations below gain a value per finish.
                if (action == "_start" || action == "_finish") started[*level].insert(r.player);
                if (action == "_finish") {
                    finished[*level].insert(r.player);
                    if (const auto d = Number(Text(r.parameters, "duration"))) durations[*level].push_back(*d);
                }
            } else if (r.name == "ad_status" && Text(r.parameters, "status_result") == "_succeed") {
                // The total rises even when the session has no level, so the per-level ads can add
                // up to less.
                ++adsShown;
                if (current) ++ads[*current];
            } else if (r.name == "paid_ad_impression") {
                const double v = Number(Text(r.parameters, "value")).value_or(0.0);
                totalRevenue += v;
                if (current) revenue[*current] += v;
            }
        }
        i = end;
    }

    // The union keeps a level that has ads or revenue but no start or finish.
    std::set<int> numbers;
    for (const auto& m : {started, finished})
        for (const auto& [level, who] : m) numbers.insert(level);
    for (const auto& [level, n] : ads) numbers.insert(level);
    for (const auto& [level, v] : revenue) numbers.insert(level);
    for (int n : numbers) {
        Level l;
        l.level = n;
        l.started = static_cast<int>(started[n].size());
        l.finished = static_cast<int>(finished[n].size());
        auto& d = durations[n];
        l.finishes = static_cast<int>(d.size());
        if (!d.empty()) {
            std::sort(d.begin(), d.end());
            // Durations 10, 20, 40 give 20; 10, 20, 30, 40 give (20 + 30) / 2 = 25.
            const size_t mid = d.size() / 2;
            l.medianSeconds = d.size() % 2 ? d[mid] : (d[mid - 1] + d[mid]) / 2.0;
        }
        l.adsShown = ads[n];
        l.revenue = revenue[n];
        levels.push_back(l);
    }
    players = static_cast<int>(playerSessions.size());
    for (const auto& [player, s] : playerSessions) {
        // Players with 1, 1 and 3 sessions give {1: 2, 3: 1} and 5 sessions in total.
        ++sessionsPerPlayer[static_cast<int>(s.size())];
        sessions += static_cast<int>(s.size());
    }
}

nlohmann::json FunnelReport::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["players"] = players;
    out["sessions"] = sessions;
    out["ads_shown"] = adsShown;
    out["revenue"] = totalRevenue;
    out["levels"] = nlohmann::json::array();
    for (const auto& l : levels) {
        nlohmann::json j = {{"level", l.level},       {"started", l.started},    {"finished", l.finished},
                            {"finishes", l.finishes}, {"ads_shown", l.adsShown}, {"revenue", l.revenue}};
        // A level without any timed finish gets null, not 0.
        j["median_seconds"] = l.medianSeconds ? nlohmann::json(*l.medianSeconds) : nlohmann::json();
        out["levels"].push_back(std::move(j));
    }
    out["sessions_per_player"] = nlohmann::json::object();
    // JSON object keys must be strings, hence the conversion.
    for (const auto& [n, count] : sessionsPerPlayer) out["sessions_per_player"][std::to_string(n)] = count;
    return out;
}
