/*
 * Turns files of JSON lines into one list of records. Read gathers the files, ReadFile takes them
 * line by line, and FillPlayers runs last, when records from the whole set can lend each other a
 * player. A line with a record_id carries its own session and order; for other lines these are
 * worked out from the file and the position in it. A bad line is noted in problems and reading
 * goes on.
 */
#include "tools/analytics-report/AnalyticsRecords.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A missing key gives an empty text, and a value that is not a string gives its JSON form, so 42
// and "42" both come out as 42.
std::string TextOf(const Json& obj, const char* key) {
    if (!obj.contains(key)) return {};
    const Json& v = obj.at(key);
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// A sequence number as decimal text (a collector may quote 64-bit numbers); 0 when it is not one.
uint64_t WholeOf(const std::string& text) {
    std::string digits = text;
    if (digits.size() >= 2 && digits.front() == '"' && digits.back() == '"')
        digits = digits.substr(1, digits.size() - 2);
    // 19 digits reach at most 9999999999999999999, which fits in 64 unsigned bits; 20 digits might
    // not, so they are refused instead of wrapping round.
    if (digits.empty() || digits.size() > 19) return 0;
    uint64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

} // namespace

bool AnalyticsRecords::Read(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<std::string> files;
        // The error_code forms report failures without throwing. An error ends the walk and leaves
        // ec set, so the check after the loop returns false before a single file is read.
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file(ec) && (ext == ".jsonl" || ext == ".ndjson" || ext == ".json"))
                files.push_back(it->path().string());
        }
        if (ec) return false;
        // Directory order is unspecified. Sorting makes the order of records and problems
        // repeatable, and settles which copy of a duplicate is kept.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) ReadFile(f);
    } else {
        if (!fs::is_regular_file(path, ec)) return false;
        ReadFile(path);
    }
    FillPlayers();
    return true;
}

void AnalyticsRecords::ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problems.push_back(file + ": cannot be read");
        return;
    }
    std::string line;
    size_t lineNo = 0;
    // The current player and session number belong to this file alone and start afresh with the
    // next one.
    std::string player;
    int localSession = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Binary mode keeps the carriage return of Windows line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // With exceptions turned off, bad JSON yields a discarded value, which is tested below.
        const Json j = Json::parse(line, nullptr, false);
        const std::string where = file + ":" + std::to_string(lineNo) + ": ";
        if (j.is_discarded() || !j.is_object()) {
            problems.push_back(where + "not a JSON object");
            continue;
        }
        if (!j.contains("kind") || !j.at("kind").is_string()) {
            problems.push_back(where + "no \"kind\"");
            continue;
        }
        AnalyticsRecord r;
        r.kind = j.at("kind").get<std::string>();
        r.name = TextOf(j, "name");
        Json params = j.contains("parameters") ? j.at("parameters") : Json();
        // Text that does not parse becomes a discarded value, neither object nor null, so below it
        // is noted as a problem unless the kind is ad_revenue.
        if (params.is_string()) params = Json::parse(params.get<std::string>(), nullptr, false);
        if (j.contains("record_id")) { // a collector's line
            const std::string id = TextOf(j, "record_id");
            // seenIds outlives the file, so a copy in another file is caught as well.
            if (!seenIds.insert(id).second) {
                ++duplicates;
                continue;
            }
            r.player = TextOf(j, "user_id");
            r.session = TextOf(j, "session_id");
            r.order = WholeOf(TextOf(j, "seq"));
            if (r.kind == "user_id") r.player = r.name;
        } else { // the game's own file: each start of the game begins with its user id
            if (r.kind == "user_id") {
                player = r.name;
                ++localSession;
            }
            r.player = player;
            // The second start in a.jsonl becomes "a.jsonl#2"; lines ahead of the first user_id
            // get "#0" and no player. The path keeps equal numbers from different files apart.
            r.session = file + "#" + std::to_string(localSession);
            r.order = lineNo;
        }
        if (params.is_object()) {
            r.parameters = std::move(params);
        } else if (r.kind == "ad_revenue") { // the game's attribution file keeps its fields at the top
            for (const auto& [k, v] : j.items())
                if (k != "time" && k != "kind") r.parameters[k] = v;
        } else if (!params.is_null()) {
            problems.push_back(where + "\"parameters\" is not an object");
            continue;
        }
        records.push_back(std::move(r));
    }
}

void AnalyticsRecords::FillPlayers() {
    // Records that came without a user id (attribution) belong to their session's player.
    std::map<std::string, std::string> sessionPlayer;
    // Two passes let a record get a player named later in its session. emplace keeps the first
    // player found, and a session without one leaves its records empty.
    for (const auto& r : records)
        if (!r.player.empty()) sessionPlayer.emplace(r.session, r.player);
    for (auto& r : records)
        if (r.player.empty())
            if (auto it = sessionPlayer.find(r.session); it != sessionPlayer.end()) r.player = it->second;
}
