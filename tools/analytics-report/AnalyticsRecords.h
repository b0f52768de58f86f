#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

// One analytics record, whichever way it was collected.
struct AnalyticsRecord {
    std::string player;  // the analytics user id ("" when unknown)
    std::string session; // one start of the game
    uint64_t order = 0;  // position within its session
    std::string kind;    // "event", "user_property", "user_id", "ad_revenue"
    std::string name;
    nlohmann::json parameters = nlohmann::json::object();
};

// Reads collected analytics records: the game's own JSON-lines files (where a
// "user_id" line opens each start of the game) and a collector's lines (with
// record_id, session_id, seq, user_id and the parameters as one JSON text).
// Records seen twice (same record_id) are kept once.
class AnalyticsRecords {
public:
    // One file, or every .jsonl, .ndjson and .json file below a folder, in path order.
    // False when the path cannot be read at all.
    bool Read(const std::string& path);

    const std::vector<AnalyticsRecord>& All() const { return records; }
    // "file:line: what" for each line left out.
    const std::vector<std::string>& Problems() const { return problems; }
    size_t Duplicates() const { return duplicates; }

private:
    void ReadFile(const std::string& file);
    void FillPlayers();

    std::vector<AnalyticsRecord> records;
    std::vector<std::string> problems;
    std::set<std::string> seenIds;
    size_t duplicates = 0;
};
