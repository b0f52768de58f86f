/*
 * Turns SVG path text, point lists and basic shapes into chains of cubic segments. One cursor
 * moves through the text while the parser tracks the pen, the start of the current subpath and the
 * last control point; each drawing command reads its numbers, appends segments from the pen and
 * moves the pen on. Straight pieces are cubics too, flagged and with handles resting on their
 * ends. A subpath is handed over when it is closed, when a new one begins, at the end of the text
 * or at a fault.
 */
#include "tools/svgimport/SvgPathParser.h"
#include <cctype>
#include <cmath>
#include <cstdlib>

using eng::Vec2;
using Segment = SvgSubpath::Segment;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Holds a view, not a copy, so the text must outlive it. Reading skips blanks and commas first,
// and a failed read leaves the cursor on the token it could not take, which is where the error
// message points.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s(s) {}
    void Skip() {
        while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
    }
    bool AtEnd() {
        Skip();
        return i >= s.size();
    }
    bool AtNumber() {
        Skip();
        if (i >= s.size()) return false;
        const char c = s[i];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    bool Number(double& v) {
        Skip();
        // Numbers run together in compact data ("1.5.5" is 1.5 then .5; "-1-2" is -1 then -2).
        size_t j = i;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        bool digits = false, dot = false;
        while (j < s.size()) {
            const char c = s[j];
            if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
            else if (c == '.' && !dot) dot = true;
            else break;
            ++j;
        }
        if (!digits) return false;
        if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
            // An exponent counts only when a digit follows, so "2e3" is 2000 while "2em" gives 2
            // and leaves "em" unread.
            size_t k = j + 1;
            if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
            if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
                while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
                j = k;
            }
        }
        v = std::strtod(std::string(s.substr(i, j - i)).c_str(), nullptr);
        // Beyond float range (1e400 reads as infinity) is malformed data, not a
        // coordinate: every later measure of the drawing would turn to NaN.
        if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
        i = j;
        return true;
    }
    // Arc flags may be written without separators ("a1 1 0 011 1").
    bool Flag(bool& v) {
        Skip();
        if (i < s.size() && (s[i] == '0' || s[i] == '1')) {
            v = s[i] == '1';
            ++i;
            return true;
        }
        return false;
    }
    bool Command(char& c) {
        Skip();
        if (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
            c = s[i++];
            return true;
        }
        return false;
    }
    size_t Position() const { return i; }

private:
    std::string_view s;
    size_t i = 0;
};

Segment Line(Vec2 a, Vec2 b) { return {a, a, b, b, true}; }
Segment Cubic(Vec2 a, Vec2 c1, Vec2 c2, Vec2 b) { return {a, c1, c2, b, false}; }
// Raises the degree without changing the curve: each handle lies two thirds of the way from its
// end to q. Ends (0,0) and (6,0) with q (3,3) give handles (2,2) and (4,2).
Segment Quad(Vec2 a, Vec2 q, Vec2 b) { return Cubic(a, a + (q - a) * (2.0f / 3.0f), b + (q - b) * (2.0f / 3.0f), b); }

} // namespace

void SvgPathParser::AppendArc(Vec2 p0, double rx, double ry, double phiDeg, bool largeArc, bool sweep, Vec2 p1,
                              std::vector<Segment>& out) {
    // An arc between equal points draws nothing, so a full ellipse has to be built from several
    // arcs, as Ellipse does.
    if (p0 == p1) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx < 1e-12 || ry < 1e-12) {
        out.push_back(Line(p0, p1));
        return;
    }
    // Endpoint to centre parameterisation (SVG 1.1, F.6.5), radii grown when too small.
    const double phi = phiDeg * kPi / 180.0, cp = std::cos(phi), sp = std::sin(phi);
    const double dx = (static_cast<double>(p0.x) - p1.x) / 2.0, dy = (static_cast<double>(p0.y) - p1.y) / 2.0;
    const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    // Above 1 the ellipse is too small to reach both points. Ends 10 apart with both radii 3 give
    // 25/9, so the radii grow by 5/3 to 5 and the centre falls midway between the ends.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1.0) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // With grown radii the numerator is zero but for rounding; the clamp keeps a slightly negative
    // one from giving NaN.
    double k = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
    // Two centres fit the same ends and radii; comparing the flags picks one.
    if (largeArc == sweep) k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = cp * cx1 - sp * cy1 + (static_cast<double>(p0.x) + p1.x) / 2.0;
    const double cy = sp * cx1 + cp * cy1 + (static_cast<double>(p0.y) + p1.y) / 2.0;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 stays within half a turn, so a full turn is added or taken off until the sign follows
    // sweep. A raw -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0) delta -= 2 * kPi;
    if (sweep && delta < 0) delta += 2 * kPi;

    // delta is within ±2π for finite input; NaN (radii of 0 · ∞) gives one piece.
    const int pieces =
        std::isfinite(delta) ? std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2.0) - 1e-9))) : 1;
    // The small slack above keeps a quarter turn that rounds a hair over from being cut in two.
    const double step = delta / pieces;
    // Handle length as a share of the derivative, about 0.5523 for a quarter turn. A negative step
    // makes it negative, so the handles still point along the travel.
    const double alpha = 4.0 / 3.0 * std::tan(step / 4.0);
    auto point = [&](double t) {
        return Vec2{static_cast<float>(cx + rx * std::cos(t) * cp - ry * std::sin(t) * sp),
                    static_cast<float>(cy + rx * std::cos(t) * sp + ry * std::sin(t) * cp)};
    };
    auto deriv = [&](double t) {
        return Vec2{static_cast<float>(-rx * std::sin(t) * cp - ry * std::cos(t) * sp),
                    static_cast<float>(-rx * std::sin(t) * sp + ry * std::cos(t) * cp)};
    };
    Vec2 start = p0;
    for (int i = 0; i < pieces; ++i) {
        const double t0 = theta1 + step * i, t1 = t0 + step;
        // The last piece ends on p1 itself, not on a computed point, so the next segment joins
        // exactly and the equality test at Z still works.
        const Vec2 end = i + 1 == pieces ? p1 : point(t1);
        out.push_back(Cubic(start, start + deriv(t0) * static_cast<float>(alpha),
                            end - deriv(t1) * static_cast<float>(alpha), end));
        start = end;
    }
}

bool SvgPathParser::Parse(std::string_view d, std::vector<SvgSubpath>& out, std::string& error) {
    Scanner sc(d);
    SvgSubpath current;
    Vec2 pen{}, start{}, lastControl{};
    char lastCmd = 0;
    auto flush = [&] {
        if (!current.segments.empty()) out.push_back(std::move(current));
        current = SvgSubpath{};
    };
    auto fail = [&](const std::string& what) {
        flush();
        error = what + " at character " + std::to_string(sc.Position());
        return false;
    };
    // Kept across rounds of the loop, since bare numbers reuse it: "M0 0 10 0 10 10" is one move
    // and two lines.
    char cmd = 0;
    while (!sc.AtEnd()) {
        if (!sc.Command(cmd)) {
            // More numbers repeat the last command; after M they are line-tos.
            if (cmd == 0 || !sc.AtNumber()) return fail("expected a path command");
            if (cmd == 'M') cmd = 'L';
            else if (cmd == 'm') cmd = 'l';
            else if (cmd == 'Z' || cmd == 'z') return fail("numbers after Z");
        }
        if (lastCmd == 0 && cmd != 'M' && cmd != 'm') return fail("a path starts with M");
        const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
        // Fixed before the pen moves, so all points of one relative command count from the same
        // place: "c1 1 2 2 3 0" at (10,10) gives (11,11), (12,12) and (13,10).
        const Vec2 base = rel ? pen : Vec2{};
        auto readPoint = [&](Vec2& p) {
            double x, y;
            if (!sc.Number(x) || !sc.Number(y)) return false;
            p = base + Vec2{static_cast<float>(x), static_cast<float>(y)};
            return true;
        };
        switch (up) {
        case 'M': {
            Vec2 p;
            if (!readPoint(p)) return fail("expected x, y after M");
            flush();
            pen = start = p;
            break;
        }
        case 'L': {
            Vec2 p;
            if (!readPoint(p)) return fail("expected x, y after L");
            current.segments.push_back(Line(pen, p));
            pen = p;
            break;
        }
        case 'H':
        case 'V': {
            double v;
            if (!sc.Number(v)) return fail(std::string("expected a number after ") + up);
            Vec2 p = pen;
            if (up == 'H') p.x = static_cast<float>(rel ? pen.x + v : v);
            else p.y = static_cast<float>(rel ? pen.y + v : v);
            current.segments.push_back(Line(pen, p));
            pen = p;
            break;
        }
        case 'C': {
            Vec2 c1, c2, p;
            if (!readPoint(c1) || !readPoint(c2) || !readPoint(p)) return fail("expected three points after C");
            current.segments.push_back(Cubic(pen, c1, c2, p));
            lastControl = c2;
            pen = p;
            break;
        }
        case 'S': {
            Vec2 c2, p;
            if (!readPoint(c2) || !readPoint(p)) return fail("expected two points after S");
            const char lu = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCmd)));
            // Mirrors the previous handle through the pen for a smooth join: pen (10,0) and handle
            // (8,3) give (12,-3). After anything but C or S, lastControl is stale or of the wrong
            // kind, and the pen stands in.
            const Vec2 c1 = (lu == 'C' || lu == 'S') ? pen * 2.0f - lastControl : pen;
            current.segments.push_back(Cubic(pen, c1, c2, p));
            lastControl = c2;
            pen = p;
            break;
        }
        case 'Q': {
            Vec2 q, p;
            if (!readPoint(q) || !readPoint(p)) return fail("expected two points after Q");
            current.segments.push_back(Quad(pen, q, p));
            lastControl = q;
            pen = p;
            break;
        }
        case 'T': {
            Vec2 p;
            if (!readPoint(p)) return fail("expected x, y after T");
            const char lu = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCmd)));
            const Vec2 q = (lu == 'Q' || lu == 'T') ? pen * 2.0f - lastControl : pen;
            current.segments.push_back(Quad(pen, q, p));
            // The derived point is stored as well, so a run of T commands keeps mirroring from one
            // to the next.
            lastControl = q;
            pen = p;
            break;
        }
        case 'A': {
            double rx, ry, rot;
            bool large, sweep;
            Vec2 p;
            // The flags must not go through Number: in "011" it would read a single 11, where the
            // data means flags 0 and 1, then x = 1.
            if (!sc.Number(rx) || !sc.Number(ry) || !sc.Number(rot) || !sc.Flag(large) || !sc.Flag(sweep) ||
                !readPoint(p))
                return fail("expected rx ry rotation large-arc sweep x y after A");
            AppendArc(pen, rx, ry, rot, large, sweep, p, current.segments);
            pen = p;
            break;
        }
        case 'Z': {
            if (!current.segments.empty()) {
                // A line is added only when the pen is away from the start, which avoids a segment
                // of zero length.
                if (!(pen == start)) current.segments.push_back(Line(pen, start));
                current.closed = true;
            }
            flush();
            // The start point is kept, so commands that follow Z without an M begin a new subpath
            // there.
            pen = start;
            break;
        }
        default: return fail(std::string("unknown path command '") + cmd + "'");
        }
        lastCmd = cmd;
    }
    flush();
    return true;
}

SvgSubpath SvgPathParser::Rect(float x, float y, float w, float h, float rx, float ry) {
    SvgSubpath s;
    s.closed = true;
    // An empty size gives a closed subpath without segments, so callers must cope with an empty
    // list.
    if (w <= 0 || h <= 0) return s;
    if (rx <= 0 && ry > 0) rx = ry;
    if (ry <= 0 && rx > 0) ry = rx;
    // Radii stop at half the side: width 10 with rx 8 uses 5. The top and bottom edges then shrink
    // to nothing, and the line helper below drops them.
    rx = std::min(std::max(rx, 0.0f), w / 2);
    ry = std::min(std::max(ry, 0.0f), h / 2);
    if (rx <= 0 || ry <= 0) {
        const Vec2 a{x, y}, b{x + w, y}, c{x + w, y + h}, d{x, y + h};
        s.segments = {Line(a, b), Line(b, c), Line(c, d), Line(d, a)};
        return s;
    }
    std::vector<Segment>& g = s.segments;
    auto arc = [&](Vec2 from, Vec2 to) { AppendArc(from, rx, ry, 0, false, true, to, g); };
    auto line = [&](Vec2 from, Vec2 to) {
        if (!(from == to)) g.push_back(Line(from, to));
    };
    line({x + rx, y}, {x + w - rx, y});
    arc({x + w - rx, y}, {x + w, y + ry});
    line({x + w, y + ry}, {x + w, y + h - ry});
    arc({x + w, y + h - ry}, {x + w - rx, y + h});
    line({x + w - rx, y + h}, {x + rx, y + h});
    arc({x + rx, y + h}, {x, y + h - ry});
    line({x, y + h - ry}, {x, y + ry});
    arc({x, y + ry}, {x + rx, y});
    return s;
}

SvgSubpath SvgPathParser::Ellipse(float cx, float cy, float rx, float ry) {
    SvgSubpath s;
    s.closed = true;
    if (rx <= 0 || ry <= 0) return s;
    // Quarter arcs share their end points exactly, and the last returns to the first point, so no
    // closing line is needed.
    AppendArc({cx + rx, cy}, rx, ry, 0, false, true, {cx, cy + ry}, s.segments);
    AppendArc({cx, cy + ry}, rx, ry, 0, false, true, {cx - rx, cy}, s.segments);
    AppendArc({cx - rx, cy}, rx, ry, 0, false, true, {cx, cy - ry}, s.segments);
    AppendArc({cx, cy - ry}, rx, ry, 0, false, true, {cx + rx, cy}, s.segments);
    return s;
}

SvgSubpath SvgPathParser::Polyline(const std::vector<Vec2>& pts, bool closed) {
    SvgSubpath s;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (!(pts[i] == pts[i + 1])) s.segments.push_back(Line(pts[i], pts[i + 1]));
    // Fewer than three points stay open even when closing is asked for. Neighbouring equal points
    // add no segment, neither in the loop nor at the closing edge.
    if (closed && pts.size() > 2) {
        if (!(pts.back() == pts.front())) s.segments.push_back(Line(pts.back(), pts.front()));
        s.closed = true;
    }
    return s;
}

std::vector<Vec2> SvgPathParser::ParsePoints(std::string_view text) {
    Scanner sc(text);
    std::vector<Vec2> pts;
    // Reading ends quietly at the first thing that is not a number, and an x without its y is
    // dropped.
    double x, y;
    while (sc.Number(x) && sc.Number(y)) pts.push_back({static_cast<float>(x), static_cast<float>(y)});
    return pts;
}
