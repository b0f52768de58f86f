#pragma once
#include "tools/analytics-report/FunnelReport.h"
#include <string>
#include <vector>

// One self-contained HTML page (inline SVG charts and tables, no scripts, no
// outside files) showing a FunnelReport.
class ReportPage {
public:
    // sources names what was read; notes are shown under the title (left-out lines, duplicates).
    static std::string Render(const FunnelReport& report, const std::string& sources,
                              const std::vector<std::string>& notes);

    static std::string Escape(const std::string& text);

private:
    struct Series {
        std::string name;
        std::string colour;
        std::vector<double> values;
    };
    // Grouped bars, one group per label; an optional line series on its own right-hand axis.
    static std::string BarChart(const std::string& title, const std::vector<std::string>& labels,
                                const std::vector<Series>& bars, const Series* line, const std::string& yUnit,
                                const std::string& lineUnit);
};
