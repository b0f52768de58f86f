// analytics-report: collected analytics records (JSON lines) to one HTML page
// with the level funnel, median time per level, ads and revenue per level and
// sessions per player.
#include "tools/analytics-report/AnalyticsRecords.h"
#include "tools/analytics-report/FunnelReport.h"
#include "tools/analytics-report/ReportPage.h"
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Goes to standard output with exit code 0 when asked for, and to standard error with code 2 after
// a wrong command line.
const char* kHelp = "usage: analytics-report [--out FILE] [--json FILE] INPUT...\n"
                    "Reads analytics records as JSON lines: the game's own analytics.jsonl files or a\n"
                    "collector's lines (for example SELECT * FROM events FORMAT JSONEachRow), each INPUT\n"
                    "a file or a folder (every .jsonl, .ndjson and .json file below it), and writes one\n"
                    "self-contained HTML page.\n"
                    "  --out FILE    the page (analytics-report.html)\n"
                    "  --json FILE   also the figures as JSON\n"
                    "Exit code 0 when every input was read (left-out lines are listed on the page and here).\n";

// Replaces an existing file. Binary mode keeps line ends as they are on every platform. A file
// that could not be opened leaves the stream in a failed state, which the result reports as false.
bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    std::string out = "analytics-report.html", json;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s", kHelp);
            return 0;
        }
        // Takes the next argument as the file name, whatever it looks like. An option in last
        // place has no value and falls through to the unknown option branch.
        if ((a == "--out" || a == "--json") && i + 1 < argc) {
            (a == "--out" ? out : json) = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kHelp);
            return 2;
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no input given\n%s", kHelp);
        return 2;
    }
    AnalyticsRecords records;
    std::string sources;
    int rc = 0;
    // An unreadable input sets the exit code to 1 but does not stop the run, so the report is
    // still made from the others. Its name stays in the sources shown on the page.
    for (const auto& in : inputs) {
        if (!records.Read(in)) {
            std::fprintf(stderr, "%s: cannot be read\n", in.c_str());
            rc = 1;
        }
        sources += (sources.empty() ? "" : ", ") + in;
    }
    std::vector<std::string> notes;
    // Each problem is told twice, on standard error and as a note on the page.
    for (const auto& p : records.Problems()) {
        std::fprintf(stderr, "%s\n", p.c_str());
        notes.push_back("Left out: " + p);
    }
    if (records.Duplicates())
        notes.push_back(std::to_string(records.Duplicates()) +
                        " record(s) seen twice (same record_id) were counted once.");
    // The figures are computed once, here, so every input has to be read before this line.
    const FunnelReport report(records.All());
    // The page is written first: if that fails, no JSON is written, while a failed JSON file
    // leaves the finished page in place.
    if (!Write(out, ReportPage::Render(report, sources, notes))) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    if (!json.empty() && !Write(json, report.ToJson().dump(2) + "\n")) {
        std::fprintf(stderr, "%s: cannot be written\n", json.c_str());
        return 1;
    }
    std::printf("%zu records, %d players, %d sessions, %zu levels: %s\n", records.All().size(), report.players,
                report.sessions, report.levels.size(), out.c_str());
    // Still 1 if an input was unreadable, even though the page and the summary were produced.
    return rc;
}
