/*
 * Builds the HTML report as one string, with its charts drawn as inline SVG. Render copies the
 * report's figures into parallel label and value lists, passes them to BarChart for each chart,
 * and then writes the same figures again as tables. BarChart works out its own size and axis
 * scales from the data, using NiceStep for the ticks and Number for their text. Titles, names,
 * labels and notes go through Escape on their way into the markup.
 */
#include "tools/analytics-report/ReportPage.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Formats into a fixed buffer; snprintf cuts longer text off instead of writing past the end.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A round step for an axis from 0 to max with about 4 ticks.
double NiceStep(double max) {
    // The logarithm below needs a positive value, and a step of 1 keeps the axis length above zero
    // for a chart with no data.
    if (max <= 0.0) return 1.0;
    const double raw = max / 4.0;
    // p is the power of ten at or below raw. For max 130, raw is 32.5 and p is 10; 25 is too
    // small, so the step becomes 50 and the axis ends at 150.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    // Fallback for rounding that leaves raw just above 10 * p.
    return 10.0 * p;
}

// Small values keep more decimals so that tiny revenue stays visible: 3 gives "3", 2.5 gives
// "2.50" and 0.0125 gives "0.0125".
std::string Number(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e12) return Fixed(v, 0);
    if (std::fabs(v) >= 1.0) return Fixed(v, 2);
    return Fixed(v, 4);
}

} // namespace

// Replaces characters in a single pass, so the & of an entity just written is not escaped again.
// Both quote marks are covered, which makes the result usable in attribute values as well as in
// text. Other bytes pass through, so UTF-8 text is kept.
std::string ReportPage::Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// SVG y grows downwards, so a value v sits at top + plotH - v / axisMax * plotH. With an axis to
// 40, the value 10 lands at 34 + 200 - 50 = 184. Bars and line use the same plot height but
// separate maxima, so their heights cannot be compared with each other.
std::string ReportPage::BarChart(const std::string& title, const std::vector<std::string>& labels,
                                 const std::vector<Series>& bars, const Series* line, const std::string& yUnit,
                                 const std::string& lineUnit) {
    // The right margin widens to make room for the second axis when there is a line.
    const double left = 56, right = line ? 64 : 16, top = 34, bottom = 40;
    // One bar per group needs 14 pixels and two need 22. The plot grows with the number of labels,
    // so 100 groups of two bars make it 2200 wide; the page puts charts in a scrolling box for
    // this reason.
    const double group = std::max(14.0, 8.0 * static_cast<double>(bars.size()) + 6.0);
    const double plotW = std::max(360.0, group * static_cast<double>(labels.size()));
    const double plotH = 200;
    const double width = left + plotW + right, height = top + plotH + bottom;
    double maxBar = 0.0, maxLine = 0.0;
    for (const auto& s : bars)
        for (double v : s.values) maxBar = std::max(maxBar, v);
    if (line)
        for (double v : line->values) maxLine = std::max(maxLine, v);
    // The axis ends on a whole number of steps: a maximum of 37 has step 10 and ends at 40. The
    // outer max keeps it at one step when all values are zero, since axisMax is a divisor below.
    const double step = NiceStep(maxBar), axisMax = std::max(step, std::ceil(maxBar / step) * step);
    const double lineStep = NiceStep(maxLine), lineMax = std::max(lineStep, std::ceil(maxLine / lineStep) * lineStep);
    // Counting at least one label avoids a division by zero for an empty chart.
    const double slot = plotW / std::max<size_t>(1, labels.size());
    // Four pixels of each slot stay free between groups. Two bars in a slot of 22 get 9 each; the
    // upper limit stops a chart with few labels from showing huge blocks.
    const double barW = std::clamp((slot - 4.0) / static_cast<double>(std::max<size_t>(1, bars.size())), 2.0, 48.0);

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" << Fixed(width, 0) << "\" height=\""
        << Fixed(height, 0) << "\" viewBox=\"0 0 " << Fixed(width, 0) << ' ' << Fixed(height, 0) << "\">"
        << "<title>" << Escape(title) << "</title>";
    svg << "<text x=\"" << left << "\" y=\"18\" class=\"t\">" << Escape(title) << "</text>";
    // The small tolerance keeps the top tick when repeated addition of a fractional step ends
    // slightly above axisMax.
    for (double v = 0.0; v <= axisMax + 1e-9; v += step) {
        const double y = top + plotH - v / axisMax * plotH;
        svg << "<line x1=\"" << left << "\" x2=\"" << Fixed(left + plotW, 1) << "\" y1=\"" << Fixed(y, 1) << "\" y2=\""
            << Fixed(y, 1) << "\" class=\"g\"/>";
        svg << "<text x=\"" << left - 6 << "\" y=\"" << Fixed(y + 4, 1) << "\" class=\"a\" text-anchor=\"end\">"
            << Number(v) << "</text>";
    }
    // The right axis gets numbers but no grid lines, because its ticks need not line up with those
    // of the left one.
    if (line)
        for (double v = 0.0; v <= lineMax + 1e-12; v += lineStep) {
            const double y = top + plotH - v / lineMax * plotH;
            svg << "<text x=\"" << Fixed(left + plotW + 6, 1) << "\" y=\"" << Fixed(y + 4, 1) << "\" class=\"a\">"
                << Number(v) << "</text>";
        }
    // The rotation is about the text's own anchor point, so the unit turns in place beside the
    // axis.
    svg << "<text x=\"12\" y=\"" << Fixed(top + plotH / 2, 1) << "\" class=\"a\" transform=\"rotate(-90 12 "
        << Fixed(top + plotH / 2, 1) << ")\" text-anchor=\"middle\">" << Escape(yUnit) << "</text>";
    if (line)
        svg << "<text x=\"" << Fixed(width - 6, 1) << "\" y=\"" << Fixed(top + plotH / 2, 1)
            << "\" class=\"a\" transform=\"rotate(90 " << Fixed(width - 6, 1) << ' ' << Fixed(top + plotH / 2, 1)
            << ")\" text-anchor=\"middle\">" << Escape(lineUnit) << "</text>";
    // Labels need about 22 pixels. With slots of 14 this gives 2, so every second label is written
    // while all the bars are still drawn.
    const size_t labelEvery = std::max<size_t>(1, static_cast<size_t>(std::ceil(22.0 / slot)));
    for (size_t i = 0; i < labels.size(); ++i) {
        const double x0 = left + slot * static_cast<double>(i) + 2.0;
        for (size_t s = 0; s < bars.size(); ++s) {
            // A series shorter than the label list is drawn as zero for the rest.
            const double v = i < bars[s].values.size() ? bars[s].values[i] : 0.0;
            const double h = v / axisMax * plotH;
            // One pixel less than barW leaves a gap between neighbouring bars. The nested title is
            // what browsers show as a tooltip, which still names the bars whose label was skipped.
            svg << "<rect x=\"" << Fixed(x0 + barW * static_cast<double>(s), 1) << "\" y=\""
                << Fixed(top + plotH - h, 1) << "\" width=\"" << Fixed(barW - 1.0, 1) << "\" height=\"" << Fixed(h, 1)
                << "\" fill=\"" << bars[s].colour << "\"><title>"
                << Escape(labels[i] + ": " + bars[s].name + " " + Number(v)) << "</title></rect>";
        }
        if (i % labelEvery == 0)
            svg << "<text x=\"" << Fixed(x0 + (slot - 4.0) / 2, 1) << "\" y=\"" << Fixed(top + plotH + 14, 1)
                << "\" class=\"a\" text-anchor=\"middle\">" << Escape(labels[i]) << "</text>";
    }
    // Points sit at the middle of each slot, the same x as the labels, and are scaled by lineMax.
    if (line && !line->values.empty()) {
        svg << "<polyline fill=\"none\" stroke=\"" << line->colour << "\" stroke-width=\"2\" points=\"";
        for (size_t i = 0; i < line->values.size(); ++i)
            svg << Fixed(left + slot * (static_cast<double>(i) + 0.5), 1) << ','
                << Fixed(top + plotH - line->values[i] / lineMax * plotH, 1) << ' ';
        svg << "\"/>";
    }
    // Legend.
    double lx = left;
    // Holds pointers to the caller's series, which outlive this call; the bars come first and the
    // line last.
    std::vector<const Series*> all;
    for (const auto& s : bars) all.push_back(&s);
    if (line) all.push_back(line);
    for (const Series* s : all) {
        svg << "<rect x=\"" << Fixed(lx, 1) << "\" y=\"" << Fixed(height - 14, 1)
            << "\" width=\"10\" height=\"10\" fill=\"" << s->colour << "\"/><text x=\"" << Fixed(lx + 14, 1)
            << "\" y=\"" << Fixed(height - 5, 1) << "\" class=\"a\">" << Escape(s->name) << "</text>";
        // Text width is only estimated, at 7 pixels per byte of the name: "started" moves the next
        // entry by 24 + 49 = 73.
        lx += 24.0 + 7.0 * static_cast<double>(s->name.size());
    }
    svg << "</svg>";
    return svg.str();
}

std::string ReportPage::Render(const FunnelReport& r, const std::string& sources,
                               const std::vector<std::string>& notes) {
    // The labels and the five series gain one entry per level in the same loop, so index i means
    // r.levels[i] in each of them. A new series has to be filled there too.
    std::vector<std::string> labels;
    Series started{"started", "#7aa6d8", {}}, finished{"finished", "#2f6db5", {}};
    Series median{"median seconds", "#d08b2c", {}};
    Series ads{"ads shown", "#8a63b8", {}}, revenue{"revenue (USD)", "#2e9a5a", {}};
    for (const auto& l : r.levels) {
        labels.push_back(std::to_string(l.level));
        started.values.push_back(l.started);
        finished.values.push_back(l.finished);
        // A level without a median shows as a zero bar here, while the table leaves its cell
        // blank.
        median.values.push_back(l.medianSeconds.value_or(0.0));
        ads.values.push_back(l.adsShown);
        revenue.values.push_back(l.revenue);
    }
    std::vector<std::string> sessionLabels;
    Series sessionPlayers{"players", "#2f6db5", {}};
    // Only session counts that occur are listed, so 1, 2 and 5 stand side by side with no gap for
    // 3 and 4.
    for (const auto& [n, players] : r.sessionsPerPlayer) {
        sessionLabels.push_back(std::to_string(n));
        sessionPlayers.values.push_back(players);
    }

    std::ostringstream html;
    // The classes t, a and g are the ones BarChart writes into its SVG; rename them in both
    // places.
    html
        << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        << "<title>Analytics report</title><style>"
        << "body{font-family:sans-serif;margin:24px;color:#222;max-width:1400px}"
        << "h1{font-size:22px}h2{font-size:17px;margin-top:28px}"
        << "table{border-collapse:collapse;font-size:13px}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
        << "th{background:#f2f2f2}.scroll{overflow-x:auto}.note{color:#8a4b00}"
        << "svg .t{font-size:14px;font-weight:bold;fill:#222}svg .a{font-size:11px;fill:#555}svg .g{stroke:#e4e4e4}"
        << "</style></head><body>\n";
    html << "<h1>Analytics report</h1>\n<p>From " << Escape(sources) << ": " << r.players << " players, " << r.sessions
         << " sessions, " << r.levels.size() << " levels, " << r.adsShown << " ads shown, " << Fixed(r.totalRevenue, 4)
         << " USD of ad revenue.</p>\n";
    // Notes can quote input lines or paths, so they are escaped like any other text.
    for (const auto& n : notes) html << "<p class=\"note\">" << Escape(n) << "</p>\n";

    html
        << "<h2>Level funnel</h2>\n<p>Players who started and who finished each level (a finish counts as a start).</p>"
        << "<div class=\"scroll\">"
        << BarChart("Players per level", labels, {started, finished}, nullptr, "players", "") << "</div>\n";
    html << "<h2>Median time per level</h2>\n<p>Seconds from loading a level to its last area, over its finishes.</p>"
         << "<div class=\"scroll\">" << BarChart("Median seconds to finish", labels, {median}, nullptr, "seconds", "")
         << "</div>\n";
    // Revenue goes in as the line series because its scale differs from the ad counts; the pointer
    // is needed only during the call.
    html
        << "<h2>Ads and revenue per level</h2>\n<p>Full-screen ads shown and ad revenue (every format) while the level "
           "was being played or had just been won.</p>"
        << "<div class=\"scroll\">" << BarChart("Ads shown and revenue", labels, {ads}, &revenue, "ads shown", "USD")
        << "</div>\n";
    html << "<h2>Sessions per player</h2>\n<p>How many players had each number of sessions (starts of the game).</p>"
         << "<div class=\"scroll\">"
         << BarChart("Players by number of sessions", sessionLabels, {sessionPlayers}, nullptr, "players", "")
         << "</div>\n";

    html
        << "<h2>Numbers</h2>\n<div class=\"scroll\"><table><tr><th>level</th><th>started</th><th>finished</th>"
        << "<th>finished / started</th><th>median s</th><th>finishes</th><th>ads shown</th><th>revenue USD</th></tr>\n";
    // The share is left blank when nobody started the level, which also avoids dividing by zero.
    // 45 finished of 60 started gives "75 %".
    for (const auto& l : r.levels) {
        html << "<tr><td>" << l.level << "</td><td>" << l.started << "</td><td>" << l.finished << "</td><td>"
             << (l.started ? Fixed(100.0 * l.finished / l.started, 0) + " %" : "") << "</td><td>"
             << (l.medianSeconds ? Fixed(*l.medianSeconds, 1) : "") << "</td><td>" << l.finishes << "</td><td>"
             << l.adsShown << "</td><td>" << Fixed(l.revenue, 4) << "</td></tr>\n";
    }
    html << "</table></div>\n<p></p><table><tr><th>sessions</th><th>players</th></tr>\n";
    // Repeats the last chart's figures as exact numbers.
    for (const auto& [n, players] : r.sessionsPerPlayer)
        html << "<tr><td>" << n << "</td><td>" << players << "</td></tr>\n";
    html << "</table>\n</body></html>\n";
    return html.str();
}
