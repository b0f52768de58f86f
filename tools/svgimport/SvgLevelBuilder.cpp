/*
 * Turns a parsed drawing into a level: splines to trace, polygons to colour, decoration, and
 * pictures for sprite groups. Build runs one LevelAssembly, whose phases share its members and
 * depend on their order: paths are scaled into the frame, areas are chosen by how much of them
 * shows, lines are cut where areas above hide them, and the JSON is written last. The helpers
 * before it clean paths, test that a polygon can be triangulated, and find visible pieces. Shape
 * indexes run through all phases, and a higher one is painted on top.
 */
#include "tools/svgimport/SvgLevelBuilder.h"
#include "area/Triangulate.h"
#include "engine/spline/Spline.h"
#include "game/level/PolygonMath.h"
#include "tools/svgimport/CoveragePlanner.h"
#include "tools/svgimport/Palette.h"
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

using eng::Color;
using eng::SplinePoint;
using eng::SplinePointKind;
using eng::Vec2;
using eng::Vec3;
using nlohmann::json;
using Segment = SvgSubpath::Segment;

namespace {

constexpr float kPi = 3.14159265358979f;

// Three decimals: 1.23456 becomes 1.235. Control points are rounded before they are sampled, so
// the polygon tested here has the coordinates that are written.
float Round3(float v) { return std::round(v * 1000.0f) / 1000.0f; }
Vec2 Round3(Vec2 v) { return {Round3(v.x), Round3(v.y)}; }

// The double that prints as the float's shortest text ("2.016", not the
// float's exact binary value "2.0160000324249268"); it reads back as the same
// float, and the level files are a third the size.
double Shortest(float v) {
    char text[32];
    // Without a precision, to_chars gives the shortest digits that read back as the same float. It
    // writes no terminator, which strtod needs; 32 characters leave room for it.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

json J(Vec2 v) { return json::array({Shortest(Round3(v.x)), Shortest(Round3(v.y))}); }

// Alpha is not written. Clamping keeps each channel to two digits; 0.5 becomes 127.5, rounds to
// 128 and prints as 80.
std::string Hex(Color c) {
    char buf[16];
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

// Exact for a line. A curve is measured as 16 chords, which comes out slightly short, close enough
// for the thresholds it is compared with.
float SegmentLength(const Segment& s) {
    if (s.line) return Vec2::Distance(s.p0, s.p3);
    float l = 0.0f;
    Vec2 prev = s.p0;
    for (int k = 1; k <= 16; ++k) {
        const Vec2 p = s.At(static_cast<float>(k) / 16.0f);
        l += Vec2::Distance(prev, p);
        prev = p;
    }
    return l;
}

float PathLength(const SvgSubpath& p) {
    float l = 0.0f;
    for (const Segment& s : p.segments) l += SegmentLength(s);
    return l;
}

// Declared ahead because CleanSegments ends by calling it.
void SimplifyStraightRuns(SvgSubpath& p, float tolerance);

// Drops pieces too small to matter, which would give repeated samples.
void CleanSegments(SvgSubpath& p) {
    std::vector<Segment> out;
    for (const Segment& s : p.segments) {
        // The handles are tested as well as the ends: a small loop that returns to its start has
        // no distance between its ends but long handles, and must stay.
        const bool tiny = Vec2::Distance(s.p0, s.p3) < 0.02f && Vec2::Distance(s.c1, s.p0) < 0.05f &&
                          Vec2::Distance(s.c2, s.p3) < 0.05f;
        if (tiny) {
            if (!out.empty()) { // join the neighbours
                // The previous segment is stretched to the dropped one's end, so no gap opens. A
                // line's second handle sits on its end and moves with it. A tiny piece at the very
                // start has nothing before it and is just dropped.
                out.back().p3 = s.p3;
                if (out.back().line) out.back().c2 = s.p3;
            }
            continue;
        }
        Segment t = s;
        if (!out.empty()) {
            t.p0 = out.back().p3;
            if (t.line) t.c1 = t.p0;
        }
        out.push_back(t);
    }
    if (p.closed && out.size() > 1) {
        // After dropping and joining, the loop's first point is set to its last, so the ends still
        // meet.
        out.front().p0 = out.back().p3;
        if (out.front().line) out.front().c1 = out.front().p0;
    }
    p.segments = std::move(out);
    SimplifyStraightRuns(p, 0.12f);
}

// Marks the points between a and b that must stay; the caller has already marked the ends. The
// farthest point from the chord is kept if it lies beyond the tolerance, and both halves are
// treated alike. For (0,0), (5,0.1), (10,0) and a tolerance of 0.12 the middle point goes; at
// (5,0.2) it stays.
void Simplify(const std::vector<Vec2>& pts, size_t a, size_t b, float tolerance, std::vector<bool>& keep) {
    if (b <= a + 1) return;
    float worst = -1.0f;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
        const float d = static_cast<float>(PolygonMath::DistanceToSegment(pts[i], pts[a], pts[b]));
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst <= tolerance) return;
    keep[at] = true;
    Simplify(pts, a, at, tolerance, keep);
    Simplify(pts, at, b, tolerance, keep);
}

// Runs of straight pieces (traced or hand-drawn drawings have thousands)
// thinned to the points that shape them (Ramer-Douglas-Peucker).
void SimplifyStraightRuns(SvgSubpath& p, float tolerance) {
    std::vector<Segment> out;
    size_t i = 0;
    const size_t n = p.segments.size();
    while (i < n) {
        // A curve is copied unchanged and ends the run, so the points where lines meet curves are
        // kept.
        if (!p.segments[i].line) {
            out.push_back(p.segments[i++]);
            continue;
        }
        size_t j = i;
        // A run of m lines has m + 1 points: the first start and then each end.
        std::vector<Vec2> run{p.segments[i].p0};
        while (j < n && p.segments[j].line) run.push_back(p.segments[j++].p3);
        std::vector<bool> keep(run.size(), false);
        keep.front() = keep.back() = true;
        Simplify(run, 0, run.size() - 1, tolerance, keep);
        size_t last = 0;
        for (size_t k = 1; k < run.size(); ++k)
            if (keep[k]) {
                // A line is stored with its handles on its end points, the form CleanSegments also
                // maintains.
                out.push_back({run[last], run[last], run[k], run[k], true});
                last = k;
            }
        i = j;
    }
    p.segments = std::move(out);
}

// Samples per segment for a whole path, set by its longest curve at about 1.5 units a step: a
// curve of 6 units gives 4. A path of lines needs 1. With 100 segments, 12 samples would make 1200
// points, so the count falls to 9.
int ChooseSamples(const SvgSubpath& p) {
    float longest = 0.0f;
    bool curved = false;
    for (const Segment& s : p.segments)
        if (!s.line) {
            curved = true;
            longest = std::max(longest, SegmentLength(s));
        }
    if (!curved) return 1;
    int sps = std::clamp(static_cast<int>(std::ceil(longest / 1.5f)), 2, 20);
    // Loading triangulates each ring in time n squared: keep rings modest.
    while (sps > 2 && static_cast<size_t>(sps) * p.segments.size() > 900) --sps;
    return sps;
}

// For closed paths. Their control points end with a copy of the first, so the last sample repeats
// the start and is removed.
std::vector<Vec2> RingOf(const SvgSubpath& p, int sps) {
    std::vector<Vec2> s = SvgLevelBuilder::SampleLikeSpline(SvgLevelBuilder::ToControlPoints(p), true, sps);
    if (!s.empty()) s.pop_back();
    return s;
}

// A simple ring of n points needs n - 2 triangles. The count alone does not show that they cover
// it, so their areas are summed and compared with the ring's, within a thousandth. The ring must
// have at least three points.
bool TriangulatesWhole(const std::vector<Vec2>& ring) {
    std::vector<int32_t> tris;
    Triangulate::Execute(ring, tris);
    if (tris.size() != (ring.size() - 2) * 3) return false;
    double covered = 0.0;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Vec2 tri[3] = {ring[static_cast<size_t>(tris[t])], ring[static_cast<size_t>(tris[t + 1])],
                             ring[static_cast<size_t>(tris[t + 2])]};
        covered += std::fabs(PolygonMath::SignedArea(tri));
    }
    const double area = std::fabs(PolygonMath::SignedArea(ring));
    return std::fabs(covered - area) <= 1e-3 * area + 1e-4;
}

// A polygon that passed MakeRing. The points are samples of this very path at this sps, so a
// change to the path calls for new points.
struct Ring {
    SvgSubpath path; // closed, clockwise in level units
    int sps = 1;
    std::vector<Vec2> points; // what the game samples, last left out
};

// A fillable ring as the game will triangulate it, or why not.
bool MakeRing(SvgSubpath path, Ring& out, std::string& why) {
    // A fill counts as closed even when the drawn path was left open. The path was passed by
    // value, so the caller's copy is untouched.
    path.closed = true;
    CleanSegments(path);
    // Two lines only run out and back, while two curves can enclose a lens, so only the lines are
    // refused.
    if (path.segments.size() < 2 || (path.segments.size() < 3 && path.segments[0].line && path.segments[1].line)) {
        why = "too few points";
        return false;
    }
    const int sps = ChooseSamples(path);
    std::vector<Vec2> ring = RingOf(path, sps);
    const double area = PolygonMath::SignedArea(ring);
    if (std::fabs(area) < 1e-3) {
        why = "it encloses nothing";
        return false;
    }
    // Rings are kept with negative area. The path is turned and sampled anew instead of reversing
    // the points, because ToControlPoints places corners by the distance since the last one, which
    // depends on the direction.
    if (area > 0.0) {
        path.Reverse();
        ring = RingOf(path, sps);
    }
    // The modulo pairs the last point with the first, so a repeat across the seam is found too.
    for (size_t i = 0; i < ring.size(); ++i)
        if (Vec2::Distance(ring[i], ring[(i + 1) % ring.size()]) < 1e-4f) {
            why = "it repeats a point";
            return false;
        }
    size_t ea, eb;
    if (PolygonMath::FindSelfIntersection(ring, ea, eb)) {
        why = "it crosses itself";
        return false;
    }
    // Ear clipping depends on where the ring starts: try a few starts.
    const size_t n = path.segments.size();
    // At most 24 starts are tried, which bounds the work on a large ring that never succeeds.
    for (size_t k = 0; k < std::min<size_t>(n, 24); ++k) {
        SvgSubpath rotated = path;
        std::rotate(rotated.segments.begin(), rotated.segments.begin() + static_cast<long>(k), rotated.segments.end());
        // Sampled again for each start, as moving the start can change which joins become corners.
        // For k = 0 the ring at hand is the same.
        std::vector<Vec2> r = k == 0 ? ring : RingOf(rotated, sps);
        if (TriangulatesWhole(r)) {
            // The output is written only here, so a failed call leaves it as it was.
            out.path = std::move(rotated);
            out.sps = sps;
            out.points = std::move(r);
            return true;
        }
    }
    why = "the triangulation cannot fill it";
    return false;
}

// Sample points of drawn lines, hashed by cell, for "is a line already here".
class LineIndex {
public:
    // Adds points at most 0.3 apart, so that a test against points stands in for one against the
    // line: a stretch of 1 unit gets 4 steps of 0.25. Each stretch leaves its end to the next, and
    // the final point is added after the loop.
    void Add(const std::vector<Vec2>& pts) {
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const float len = Vec2::Distance(pts[i], pts[i + 1]);
            const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.3f)));
            for (int k = 0; k < steps; ++k)
                Put(Vec2::Lerp(pts[i], pts[i + 1], static_cast<float>(k) / static_cast<float>(steps)));
        }
        if (!pts.empty()) Put(pts.back());
    }
    bool Near(Vec2 p, float d) const {
        // Cells are 1 unit wide, so the nine around p hold every point within 1 unit of it. A
        // distance d above 1 would miss some.
        const int cx = Cell(p.x), cy = Cell(p.y);
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x) {
                auto it = cells.find(Key(x, y));
                if (it == cells.end()) continue;
                for (Vec2 q : it->second)
                    if (Vec2::Distance(p, q) < d) return true;
            }
        return false;
    }

private:
    // floor, not a plain cast, which would put -0.5 and 0.5 into the same cell.
    static int Cell(float v) { return static_cast<int>(std::floor(v)); }
    // x fills the upper 32 bits and y the lower. Going through unsigned stops a negative y from
    // extending its sign over x.
    static long long Key(int x, int y) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(y); }
    void Put(Vec2 p) { cells[Key(Cell(p.x), Cell(p.y))].push_back(p); }
    std::unordered_map<long long, std::vector<Vec2>> cells;
};

// The parts of a path that show: outside everything drawn above it (an edge
// shared with what is above still shows) and away from lines already made.
std::vector<SvgSubpath> VisiblePieces(const SvgSubpath& path, const std::vector<std::vector<Vec2>>& occluders,
                                      const LineIndex& lines) {
    // Hidden means within 0.9 of a line already made, or more than 0.6 inside an area above. That
    // margin is what lets a shared edge still show.
    auto hidden = [&](Vec2 p) {
        if (lines.Near(p, 0.9f)) return true;
        for (const auto& o : occluders)
            if (PolygonMath::Contains(o, p) && PolygonMath::DistanceToRing(o, p) > 0.6) return true;
        return false;
    };
    std::vector<SvgSubpath> pieces;
    SvgSubpath current;
    // Closes the piece being built, if there is one. The moved-from object is replaced by a fresh
    // one before it is used again.
    auto flush = [&] {
        if (!current.segments.empty()) pieces.push_back(std::move(current));
        current = SvgSubpath{};
    };
    bool anyHidden = false;
    for (const Segment& seg : path.segments) {
        constexpr int kProbe = 16;
        // Cut points where the probes change between shown and hidden.
        std::vector<float> cuts;
        bool prev = hidden(seg.At(0.0f));
        // Holds one entry more than cuts: states[c] is the state of the stretch before cut c, and
        // the last entry that of the stretch after the final cut.
        std::vector<bool> states{prev};
        for (int k = 1; k <= kProbe; ++k) {
            const float t = static_cast<float>(k) / kProbe;
            const bool h = hidden(seg.At(t));
            if (h != prev) {
                float lo = static_cast<float>(k - 1) / kProbe, hi = t;
                // Ten halvings narrow the change from a sixteenth of the segment to 1/16384. The
                // low end stays in the old state and the high end in the new.
                for (int it = 0; it < 10; ++it) {
                    const float mid = (lo + hi) * 0.5f;
                    (hidden(seg.At(mid)) == prev ? lo : hi) = mid;
                }
                cuts.push_back((lo + hi) * 0.5f);
                states.push_back(h);
                prev = h;
            }
        }
        // Any hidden stretch counts, because a closed path may stay closed only if all of it
        // shows.
        anyHidden = anyHidden || std::find(states.begin(), states.end(), true) != states.end();
        // Walk the pieces of this segment between cuts.
        Segment rest = seg;
        float consumed = 0.0f;
        for (size_t c = 0; c <= cuts.size(); ++c) {
            Segment piece = rest;
            if (c < cuts.size()) {
                // Cuts are measured on the whole segment, while rest is only what is left of it.
                // With cuts at 0.25 and 0.5, the second lies at (0.5 - 0.25) / 0.75, a third of
                // the way along the rest.
                const float local = (cuts[c] - consumed) / (1.0f - consumed);
                Segment left, right;
                rest.Split(std::clamp(local, 0.0f, 1.0f), left, right);
                piece = left;
                rest = right;
                consumed = cuts[c];
            }
            // A hidden stretch ends the current piece. Visible stretches go on being appended
            // across segments, so a piece can span many of them.
            if (states[c]) flush();
            else current.segments.push_back(piece);
        }
    }
    flush();
    if (path.closed) {
        // Nothing was cut, so the one piece is the loop itself. Pieces are otherwise open,
        // whatever the path was.
        if (!anyHidden && pieces.size() == 1) {
            pieces[0].closed = true;
        } else if (pieces.size() > 1 && pieces.front().Start() == path.Start() && pieces.back().End() == path.End()) {
            // The path's start shows: its last piece runs on into its first.
            SvgSubpath& last = pieces.back();
            last.segments.insert(last.segments.end(), pieces.front().segments.begin(), pieces.front().segments.end());
            pieces.erase(pieces.begin());
        }
    }
    return pieces;
}

// Which subpaths of a shape lie inside a larger one (holes or overlaps). Each
// subpath is sampled once and found through a grid of bounding boxes, so a
// shape of thousands of small subpaths takes time in proportion to their
// number, not its square.
class SubpathIndex {
public:
    // Samples each subpath and lists it in the grid cells its box touches. A subpath must have at
    // least one point, since its probe is the first sample.
    explicit SubpathIndex(const std::vector<SvgSubpath>& sub) : n(sub.size()) {
        rings.reserve(n);
        for (const SvgSubpath& p : sub) {
            Item it;
            it.ring = p.Sample(4);
            it.probe = p.Sample(2).front();
            it.area = std::fabs(PolygonMath::SignedArea(it.ring));
            for (Vec2 q : it.ring) {
                it.lo = {std::min(it.lo.x, q.x), std::min(it.lo.y, q.y)};
                it.hi = {std::max(it.hi.x, q.x), std::max(it.hi.y, q.y)};
            }
            lo = {std::min(lo.x, it.lo.x), std::min(lo.y, it.lo.y)};
            hi = {std::max(hi.x, it.hi.x), std::max(hi.y, it.hi.y)};
            rings.push_back(std::move(it));
        }
        // About as many cells as subpaths: 100 of them give a grid of 10 by 10.
        side = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(n))));
        cells.resize(side * side);
        for (size_t m = 0; m < n; ++m) {
            // Fewer than three points enclose nothing, so such a subpath is never offered as a
            // container. It can still be asked about.
            if (rings[m].ring.size() < 3) continue;
            const size_t x0 = Cell(rings[m].lo.x, lo.x, hi.x), x1 = Cell(rings[m].hi.x, lo.x, hi.x);
            const size_t y0 = Cell(rings[m].lo.y, lo.y, hi.y), y1 = Cell(rings[m].hi.y, lo.y, hi.y);
            for (size_t y = y0; y <= y1; ++y)
                for (size_t x = x0; x <= x1; ++x) cells[y * side + x].push_back(m);
        }
    }

    // Whether subpath k starts inside another subpath of larger area.
    bool Inside(size_t k) const {
        const Vec2 p = rings[k].probe;
        // Outside the box around all subpaths there is no container, and no cell to look in.
        if (!(p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y)) return false;
        // One cell is enough: a subpath containing the probe has a box over that cell and is
        // listed there.
        for (size_t m : cells[Cell(p.y, lo.y, hi.y) * side + Cell(p.x, lo.x, hi.x)]) {
            const Item& o = rings[m];
            if (m == k || !(p.x >= o.lo.x && p.x <= o.hi.x && p.y >= o.lo.y && p.y <= o.hi.y)) continue;
            // Strictly larger, so two identical subpaths do not each count as inside the other,
            // which would drop both.
            if (o.area > rings[k].area && PolygonMath::Contains(o.ring, p)) return true;
        }
        return false;
    }

private:
    // A sampled subpath. Its box starts inverted, so the first point sets both corners.
    struct Item {
        std::vector<Vec2> ring;
        Vec2 probe{};
        double area = 0.0;
        Vec2 lo{3.4e38f, 3.4e38f}, hi{-3.4e38f, -3.4e38f};
    };
    size_t Cell(float v, float from, float to) const {
        // A box without extent on this axis puts everything into cell 0 and avoids dividing by
        // zero.
        if (!(to > from)) return 0;
        const double t = (static_cast<double>(v) - from) / (static_cast<double>(to) - from) * static_cast<double>(side);
        // The far edge works out as exactly side, one past the last cell, and is pulled back in.
        return std::min(side - 1, static_cast<size_t>(std::max(0.0, t)));
    }

    size_t n;
    std::vector<Item> rings;
    Vec2 lo{3.4e38f, 3.4e38f}, hi{-3.4e38f, -3.4e38f};
    size_t side = 1;
    std::vector<std::vector<size_t>> cells;
};

// Writes a path as a spline object. The closed flag has to match path.closed, because the last
// control point is taken for a repeat of the first and removed.
json SplineJson(const SvgSubpath& path, bool closed, int sps) {
    std::vector<SplinePoint> controls = SvgLevelBuilder::ToControlPoints(path);
    if (closed && controls.size() <= 2 && !path.segments.empty()) {
        // A loop of one segment keeps a single control point once the closing
        // copy goes, which no reader takes: the same curve in halves.
        SvgSubpath halves = path;
        halves.segments.clear();
        for (const SvgSubpath::Segment& seg : path.segments) {
            SvgSubpath::Segment left, right;
            seg.Split(0.5f, left, right);
            halves.segments.push_back(left);
            halves.segments.push_back(right);
        }
        controls = SvgLevelBuilder::ToControlPoints(halves);
    }
    json pts = json::array();
    for (const SplinePoint& p : controls) {
        // The kind is stored as its enum number. Tangents are offsets from the point, and a zero
        // one is left out.
        json o = {{"kind", static_cast<int>(p.kind)}, {"position", J(p.position.XY())}};
        if (p.inTangent.SqrMagnitude() > 0.0f) o["inTangent"] = J(p.inTangent.XY());
        if (p.outTangent.SqrMagnitude() > 0.0f) o["outTangent"] = J(p.outTangent.XY());
        pts.push_back(o);
    }
    if (closed && pts.size() > 1) pts.erase(pts.end() - 1); // the closing copy is implied
    json s = {{"closed", closed}, {"points", pts}};
    // Written only when it differs from the spline's default, so a change of that default alters
    // what files without the field mean.
    if (sps != eng::Spline::kDefaultSamplesPerSegment) s["samplesPerSegment"] = sps;
    return s;
}

// Removes the first occurrence of each marker, then trailing spaces, dashes and underscores: "Cat
// (B and W) -" becomes "Cat -" and then "Cat".
std::string CleanTitle(std::string t) {
    for (const char* junk : {" (B and W)", " (b and w)", " B&W", " b&w", " (BW)", " bw"}) {
        const size_t at = t.find(junk);
        if (at != std::string::npos) t.erase(at, std::string(junk).size());
    }
    while (!t.empty() && (t.back() == ' ' || t.back() == '-' || t.back() == '_')) t.pop_back();
    return t;
}

// Splits at each comma. At a bad entry it returns false and leaves the colours read before it in
// out. The loop condition lets empty text, or the end after a trailing comma, be parsed as an
// empty entry.
bool ParseColorList(const std::string& text, std::vector<Color>& out) {
    out.clear();
    size_t i = 0;
    while (i <= text.size()) {
        size_t comma = text.find(',', i);
        if (comma == std::string::npos) comma = text.size();
        Color c;
        if (!SvgStyle::ParseColor(text.substr(i, comma - i), c)) return false;
        out.push_back(c);
        i = comma + 1;
    }
    return !out.empty();
}

// A filled shape that may become an area, with one ring for each outer subpath. CollectAreas fills
// in everything but kept and visibleFraction, which WeighAreas sets and the later phases read.
struct AreaItem {
    int shape = -1;
    std::vector<Ring> rings;
    Color fill;
    bool decor = false;
    bool ink = false;
    bool kept = false;
    int order = 0;
    bool explicitOrder = false;
    std::vector<Color> colors; // data-level-colors
    float visibleFraction = 0.0f;
};

} // namespace

// Turns n segments into n + 1 control points. For a closed path the last is a copy of the first,
// which SampleLikeSpline needs in order to draw the closing segment, and which RingOf and
// SplineJson remove again.
std::vector<SplinePoint> SvgLevelBuilder::ToControlPoints(const SvgSubpath& path) {
    std::vector<SplinePoint> out;
    const size_t n = path.segments.size();
    if (n == 0) return out;
    // A sharper turn has a smaller dot product, so a join is a corner candidate when its dot falls
    // below this.
    const float cosCorner = std::cos(kCornerDegrees * kPi / 180.0f);
    // Starts huge, so the first sharp join can become a corner at once.
    float sinceCorner = 1e9f; // path length since the last corner
    // Builds one control point from the segment arriving and the one leaving; either may be null
    // at the ends of an open path. The position is left to the caller.
    auto joint = [&](const Segment* in, const Segment* outSeg) {
        SplinePoint p;
        p.kind = SplinePointKind::SmoothFree;
        // Handles become offsets from the point. They are rounded as offsets, in the form the file
        // stores.
        if (in && !in->line) p.inTangent = Vec3{Round3(in->c2 - in->p3), 0.0f};
        if (outSeg && !outSeg->line) p.outTangent = Vec3{Round3(outSeg->c1 - outSeg->p0), 0.0f};
        if (in && outSeg) {
            const Vec2 a = in->EndDirection(), b = outSeg->StartDirection();
            if (Vec2::Dot(a, b) < cosCorner) {
                // Hand-drawn zigzags turn sharply every unit or so: cutting there
                // would make a crowd of tiny strokes. Close to the last corner a
                // join stays smooth unless its handles are long enough for the
                // smoothing to bend the curve visibly.
                const bool shortHandles =
                    p.inTangent.Magnitude() < kCornerSpacing * 0.5f && p.outTangent.Magnitude() < kCornerSpacing * 0.5f;
                // A sharp join stays a corner when it is far enough from the last one or when
                // either handle is long. The distance starts again only where a corner is really
                // made.
                if (sinceCorner >= kCornerSpacing || !shortHandles) {
                    p.kind = SplinePointKind::Corner;
                    sinceCorner = 0.0f;
                }
            }
        }
        // Straight pieces keep no tangents, so a smooth point there has nothing
        // to align; a corner keeps both handles as drawn.
        return eng::Spline::Constrain(p);
    };
    for (size_t k = 0; k < n; ++k) {
        // In a closed path the last segment arrives at the first point, so that join is judged
        // like the others. In an open one the first point has nothing arriving.
        const Segment* in = k > 0 ? &path.segments[k - 1] : (path.closed ? &path.segments[n - 1] : nullptr);
        SplinePoint p = joint(in, &path.segments[k]);
        p.position = Vec3{Round3(path.segments[k].p0), 0.0f};
        out.push_back(p);
        sinceCorner += SegmentLength(path.segments[k]);
    }
    // Copied, not computed again, so both ends of the loop agree in kind and handles even though
    // sinceCorner has moved on.
    SplinePoint last = path.closed ? out.front() : joint(&path.segments[n - 1], nullptr);
    if (!path.closed) last.position = Vec3{Round3(path.segments[n - 1].p3), 0.0f};
    out.push_back(last);
    return out;
}

// Gives (points - 1) * sps + 1 samples: 5 control points at 4 a segment make 17. Closing needs no
// special case, as a closed path's points already end with the first. The results of MakeRing hold
// for the game only as long as this arithmetic matches the spline's.
std::vector<Vec2> SvgLevelBuilder::SampleLikeSpline(const std::vector<SplinePoint>& pts, bool /*closed*/, int sps) {
    // The same arithmetic as the spline component's rebuild under an identity transform.
    std::vector<Vec2> out;
    if (pts.empty()) return out;
    sps = std::max(sps, 1);
    for (size_t s = 0; s + 1 < pts.size(); ++s) {
        const Vec3 b0 = pts[s].position, b3 = pts[s + 1].position;
        const Vec3 b1 = b0 + pts[s].outTangent, b2 = b3 + pts[s + 1].inTangent;
        out.push_back(b0.XY());
        // Starts at 1, because the segment's start was added exactly. Its end is added by the next
        // segment or after the loop.
        for (int k = 1; k < sps; ++k)
            out.push_back(eng::Spline::Bezier(b0, b1, b2, b3, static_cast<float>(k) / static_cast<float>(sps)).XY());
    }
    out.push_back(pts.back().position.XY());
    return out;
}

namespace {

// A visible piece of line on its way to the level, to be traced or, with decor set, only shown.
// The shape index supplies its name.
struct LineOut {
    SvgSubpath path;
    bool decor = false;
    bool inverse = false;
    int shape = -1;
};

// One import, phase by phase; each phase works on what the earlier ones left.
class LevelAssembly {
public:
    // The document and options are held by reference and must outlive the object. The document's
    // warnings come first in the result.
    LevelAssembly(const SvgDocument& document, const SvgLevelBuilder::Options& options)
        : doc(document), opt(options), areaOfShape(document.shapes.size(), -1) {
        res.warnings = doc.warnings;
    }

    // The order matters. Areas need the scaled paths; weighing needs all areas, as those above
    // hide those below; lines need to know which areas were kept. The writers fill the object and
    // id lists that WriteLevel puts together. The result is moved out, so an object serves for one
    // run.
    SvgLevelBuilder::Result Run() {
        if (!FitIntoFrame()) return std::move(res);
        CollectAreas();
        WeighAreas();
        CollectLines();
        LimitTracedLines();
        WriteLines();
        WriteAreas();
        DrawDecorSprites();
        WriteLevel();
        return std::move(res);
    }

private:
    void Warn(const std::string& w) { res.warnings.push_back(w); }
    // For warnings and object names: the label, else the id, else the tag with the shape's index,
    // such as "path 3".
    std::string ShapeName(int i) const {
        const SvgDocument::Shape& s = doc.shapes[static_cast<size_t>(i)];
        if (!s.label.empty()) return s.label;
        if (!s.id.empty()) return s.id;
        return s.tag + " " + std::to_string(i);
    }
    std::string Role(int i) const {
        // The role comes from data-level-role, on the shape or a group around it. Empty when there
        // is none.
        auto it = doc.shapes[static_cast<size_t>(i)].data.find("role");
        return it == doc.shapes[static_cast<size_t>(i)].data.end() ? std::string() : it->second;
    }
    // Presence alone counts; the value of data-level-skip is not read.
    bool Skipped(int i) const { return doc.shapes[static_cast<size_t>(i)].data.count("skip") > 0; }

    // From the top down: an area shows what the kept areas above leave of it.
    std::vector<std::vector<Vec2>> OccludersAbove(int shape) const {
        // While WeighAreas runs, the kept flags are set only for areas already weighed. It works
        // from the top down, so all areas above the one in hand have been decided by then.
        std::vector<std::vector<Vec2>> occ;
        for (const AreaItem& o : areas)
            if (o.kept && o.shape > shape)
                for (const Ring& r : o.rings) occ.push_back(r.points);
        return occ;
    }

    // --- fit the drawing into the level frame, y up ---
    bool FitIntoFrame() {
        Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
        for (size_t i = 0; i < doc.shapes.size(); ++i) {
            if (Skipped(static_cast<int>(i))) continue;
            const auto& s = doc.shapes[i];
            // Half of a stroke lies outside its path, so the box grows by that much and thick
            // edges stay inside the frame.
            const float pad = s.stroked ? s.strokeWidth * 0.5f : 0.0f;
            for (const SvgSubpath& p : s.subpaths)
                for (Vec2 q : p.Sample(8)) {
                    mn = {std::min(mn.x, q.x - pad), std::min(mn.y, q.y - pad)};
                    mx = {std::max(mx.x, q.x + pad), std::max(mx.y, q.y + pad)};
                }
        }
        // The box starts inverted, so a drawing without points fails here. So does one with no
        // width or no height, which the scale below would divide by.
        if (mn.x >= mx.x || mn.y >= mx.y) {
            res.error = "the drawing has nothing to draw";
            return false;
        }
        // One scale for both axes keeps the proportions. A drawing of 400 by 200 with both half
        // sizes 10 gives min(20/400, 20/200) = 0.05 and fills 20 by 10.
        scale = std::min(2.0f * opt.halfWidth / (mx.x - mn.x), 2.0f * opt.halfHeight / (mx.y - mn.y));
        const Vec2 mid = (mn + mx) * 0.5f;
        // SVG's y runs down and the level's up, so y is negated. The middle of the box lands on
        // the origin.
        const SvgTransform toLevel{scale, 0, 0, -scale, -mid.x * scale, mid.y * scale};

        // Filled for skipped shapes too, so that paths and doc.shapes share their indexes.
        paths.assign(doc.shapes.size(), {});
        for (size_t i = 0; i < doc.shapes.size(); ++i)
            for (SvgSubpath p : doc.shapes[i].subpaths) {
                p.Transform(toLevel);
                paths[i].push_back(std::move(p));
            }
        return true;
    }

    // --- areas ---
    void CollectAreas() {
        for (size_t i = 0; i < doc.shapes.size(); ++i) {
            const int si = static_cast<int>(i);
            const auto& s = doc.shapes[i];
            const std::string r = Role(si);
            if (Skipped(si) || !s.filled || r == "outline") continue;
            // Shapes of a sprite group are painted into a picture by DrawDecorSprites and become
            // neither areas nor lines.
            if (doc.decorGroups.size() > 0 && s.decorGroup >= 0 &&
                doc.decorGroups[static_cast<size_t>(s.decorGroup)].sprite)
                continue;
            // The role "area" lets a faint fill through; without it, alpha below 0.5 is taken for
            // shading laid over other shapes.
            if (s.fill.a < 0.5f && r != "area") {
                Warn(ShapeName(si) + ": faint fill (shading), not an area");
                continue;
            }
            AreaItem a;
            a.shape = si;
            a.fill = s.fill;
            a.decor = s.decorGroup >= 0 || r == "decor";
            // An explicit role decides: "area" keeps a dark fill from counting as ink, and "ink"
            // makes a light one count.
            a.ink = (Palette::IsInk(s.fill) && r != "area") || r == "ink";
            if (a.decor && a.ink) continue; // decor ink is drawn as lines below
            if (auto it = s.data.find("order"); it != s.data.end()) {
                // atoi gives 0 for text that is no number, and the order still counts as set
                // explicitly.
                a.order = std::atoi(it->second.c_str());
                a.explicitOrder = true;
            }
            if (auto it = s.data.find("colors"); it != s.data.end() && !ParseColorList(it->second, a.colors))
                Warn(ShapeName(si) + ": data-level-colors \"" + it->second + "\" is not a list of colours");
            // Subpaths inside another are holes (or overlaps): one polygon per outer subpath.
            const auto& sub = paths[i];
            const SubpathIndex index(sub);
            for (size_t k = 0; k < sub.size(); ++k) {
                const bool inner = index.Inside(k);
                if (inner) {
                    if (s.evenOdd) Warn(ShapeName(si) + ": a hole was filled over (areas have no holes)");
                    continue;
                }
                Vec2 bmin{1e30f, 1e30f}, bmax{-1e30f, -1e30f};
                for (Vec2 q : sub[k].Sample(8)) {
                    bmin = {std::min(bmin.x, q.x), std::min(bmin.y, q.y)};
                    bmax = {std::max(bmax.x, q.x), std::max(bmax.y, q.y)};
                }
                // Measured by the longer side, so a long thin polygon passes here and is judged by
                // its visible room later.
                if (std::max(bmax.x - bmin.x, bmax.y - bmin.y) < opt.minAreaSize) continue;
                Ring ring;
                std::string why;
                if (MakeRing(sub[k], ring, why)) a.rings.push_back(std::move(ring));
                else Warn(ShapeName(si) + ": a polygon left out: " + why);
            }
            if (a.rings.empty()) continue;
            // Recorded just before the push, so it is the new area's index. A shape without a
            // usable ring keeps -1.
            areaOfShape[i] = static_cast<int>(areas.size());
            areas.push_back(std::move(a));
        }
    }

    // Which areas show enough to colour. Too many areas: the least visible
    // colourable ones go, and the rest are weighed again without them (what
    // they hid now shows).
    void WeighAreas() {
        // Areas removed for the limit. They are skipped in the next pass, so they neither return
        // nor hide what lies below them.
        std::vector<bool> dropped(areas.size(), false);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::pair<float, size_t>> visible;
            // Flags from the pass before would make areas not yet weighed count as occluders.
            for (AreaItem& a : areas) a.kept = false;
            // Counts down from the last area, the topmost. The test runs before the decrement, so
            // the unsigned index stops after 0.
            for (size_t k = areas.size(); k-- > 0;) {
                AreaItem& a = areas[k];
                if (dropped[k]) continue;
                CoveragePlanner::Region region;
                for (const Ring& r : a.rings) region.rings.push_back(r.points);
                region.occluders = OccludersAbove(a.shape);
                const std::vector<Vec2> vis = CoveragePlanner::VisibleSamples(region);
                // Each visible sample stands for one grid cell: the area is their number times the
                // step squared.
                const float visibleArea =
                    static_cast<float>(vis.size()) * CoveragePlanner::kStep * CoveragePlanner::kStep;
                double total = 0.0;
                for (const Ring& r : a.rings) total += std::fabs(PolygonMath::SignedArea(r.points));
                const float fraction = total > 0.0 ? static_cast<float>(visibleArea / total) : 0.0f;
                // Room for a finger: slivers are no fun to paint, and thin ink is a line, not a patch.
                const float room =
                    vis.empty() ? 0.0f : CoveragePlanner::Clearance(region, CoveragePlanner::StartPoint(region));
                // Ink must show much more than a normal fill to become an area. Ink that is 30
                // percent visible is turned down, where a coloured shape of the same area and room
                // would pass.
                if (a.ink) a.kept = fraction >= 0.4f && visibleArea >= 20.0f && room >= 2.0f;
                else a.kept = visibleArea >= 6.0f && fraction >= 0.08f && room >= 0.9f;
                a.visibleFraction = fraction;
                // Decor areas take none of the places that maxAreas allows.
                if (a.kept && !a.decor) visible.emplace_back(visibleArea, k);
                if (pass == 1 && !a.kept && !a.ink)
                    Warn(ShapeName(a.shape) + ": hidden under later shapes, not an area");
            }
            // Within the limit, the first pass is final.
            if (static_cast<int>(visible.size()) <= opt.maxAreas) break;
            std::sort(visible.begin(), visible.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
            // Sorted with the largest first, so those past the limit are the least visible. At
            // least one area stays, even for a limit of 0.
            for (size_t k = static_cast<size_t>(std::max(opt.maxAreas, 1)); k < visible.size(); ++k) {
                dropped[visible[k].second] = true;
                // What the first pass left out can show on the second; the limit still holds.
                if (pass == 1) areas[visible[k].second].kept = false;
                Warn(ShapeName(areas[visible[k].second].shape) + ": one area too many, left out");
            }
        }
    }

    // --- lines: visible edges of the kept areas and the stroked paths, in document order ---
    void CollectLines() {
        // Lines made so far, from shapes further down. Where two shapes share an edge, the earlier
        // one draws it and the later finds it taken.
        LineIndex drawn;
        for (size_t i = 0; i < doc.shapes.size(); ++i) {
            const int si = static_cast<int>(i);
            const auto& s = doc.shapes[i];
            if (Skipped(si)) continue;
            if (s.decorGroup >= 0 && doc.decorGroups[static_cast<size_t>(s.decorGroup)].sprite) continue;
            const bool decor = s.decorGroup >= 0 || Role(si) == "decor";
            std::vector<SvgSubpath> candidates;
            const bool inkFill = s.filled && Palette::IsInk(s.fill);
            bool inkLines = false;
            // Near-white strokes make no line; other pale but coloured ones do.
            const bool lineStroke = s.stroked && !(Palette::IsNeutral(s.stroke) && s.stroke.g > 0.85f);
            if (areaOfShape[i] >= 0 && areas[static_cast<size_t>(areaOfShape[i])].kept) {
                // The ring's path is used, not the raw one, so the outline starts from the same
                // cleaned path that is coloured.
                for (const Ring& r : areas[static_cast<size_t>(areaOfShape[i])].rings) candidates.push_back(r.path);
            } else if (inkFill) {
                // Ink that is not an area: small marks (eyes, seeds), thin lines drawn
                // as shapes and ink that mostly shows are drawn round; the big ink of
                // line art, mostly hidden, is what the area outlines replace.
                const bool shows =
                    areaOfShape[i] >= 0 && areas[static_cast<size_t>(areaOfShape[i])].visibleFraction >= 0.5f;
                for (const SvgSubpath& p : paths[i]) {
                    Vec2 bmin{1e30f, 1e30f}, bmax{-1e30f, -1e30f};
                    for (Vec2 q : p.Sample(8)) {
                        bmin = {std::min(bmin.x, q.x), std::min(bmin.y, q.y)};
                        bmax = {std::max(bmax.x, q.x), std::max(bmax.y, q.y)};
                    }
                    const std::vector<Vec2> ring = p.Sample(6);
                    const double area = std::fabs(PolygonMath::SignedArea(ring));
                    const double perimeter = PolygonMath::Length(ring);
                    // Twice the area over the perimeter approximates the width of a long strip. A
                    // strip of 10 by 1 gives 20 / 22, about 0.91, and counts as thin.
                    const bool thin = perimeter > 0.0 && 2.0 * area / perimeter < 1.2;
                    // A small mark must also have some area, so that specks and collapsed paths
                    // are not taken for eyes.
                    const bool mark = std::max(bmax.x - bmin.x, bmax.y - bmin.y) < 4.0f && area > 0.3;
                    if (thin || mark || shows) candidates.push_back(p);
                }
                inkLines = true; // details of the picture, not lines to trace
            } else if (lineStroke) {
                // A shape that has a fill but did not become an area arrives here too, and keeps
                // its stroke as a line.
                candidates = paths[i];
            }
            if (candidates.empty()) continue;
            std::vector<std::vector<Vec2>> occ = OccludersAbove(si);
            std::vector<SvgSubpath> shown;
            for (SvgSubpath& c : candidates) {
                // Cleaned before the cutting, which would otherwise spend 17 probes on each tiny
                // segment.
                CleanSegments(c);
                if (c.segments.empty()) continue;
                for (SvgSubpath& piece : VisiblePieces(c, occ, drawn))
                    if (PathLength(piece) >= 2.0f) shown.push_back(std::move(piece));
            }
            const bool inverse = s.data.count("inverse") > 0;
            // Lines are indexed only after all candidates of the shape were cut, so the parts of
            // one shape do not hide each other.
            for (SvgSubpath& p : shown) {
                // Must precede the push below, which moves the path away.
                drawn.Add(p.Sample(std::max(2, ChooseSamples(p))));
                // A decor shape, or a tiny closed mark, stays a decoration.
                Vec2 bmin{1e30f, 1e30f}, bmax{-1e30f, -1e30f};
                for (Vec2 q : p.Sample(4)) {
                    bmin = {std::min(bmin.x, q.x), std::min(bmin.y, q.y)};
                    bmax = {std::max(bmax.x, q.x), std::max(bmax.y, q.y)};
                }
                const bool tiny = std::max(bmax.x - bmin.x, bmax.y - bmin.y) < 4.0f;
                lines.push_back({std::move(p), decor || tiny || inkLines, inverse, si});
            }
        }
    }

    // Too many to trace: the shortest become decoration. None at all: the
    // longest line is traced after all.
    void LimitTracedLines() {
        // Only indexes are sorted here. The lines themselves stay in document order, which the ids
        // and the outline numbering rely on.
        std::vector<size_t> traced;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].decor) traced.push_back(i);
        auto longer = [&](size_t a, size_t b) { return PathLength(lines[a].path) > PathLength(lines[b].path); };
        if (static_cast<int>(traced.size()) > opt.maxOutlines) {
            std::sort(traced.begin(), traced.end(), longer);
            // At least one line stays traced, even for a limit of 0.
            for (size_t k = static_cast<size_t>(std::max(opt.maxOutlines, 1)); k < traced.size(); ++k)
                lines[traced[k]].decor = true;
        } else if (traced.empty() && !lines.empty()) {
            std::vector<size_t> all(lines.size());
            for (size_t i = 0; i < all.size(); ++i) all[i] = i;
            // The comparison puts longer lines first, so the minimum is the longest one.
            lines[*std::min_element(all.begin(), all.end(), longer)].decor = false;
        }
    }

    // --- the level: outlines and decor outlines ---
    void WriteLines() {
        // Counts traced lines only, because opt.inverseOutlines numbers them that way. Ids use the
        // index among all lines: o0, d1, o2, where o2 is outline 1.
        int outlineIndex = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const LineOut& l = lines[i];
            const std::string id = (l.decor ? "d" : "o") + std::to_string(i);
            // At least 2 samples a segment are written, even for a path of straight lines, for
            // which ChooseSamples returns 1.
            json o = {{"name", (l.decor ? "Decor " : "Outline ") + ShapeName(l.shape)},
                      {"id", id},
                      {"spline", SplineJson(l.path, l.path.closed, std::max(2, ChooseSamples(l.path)))}};
            if (l.decor) {
                decorIds.push_back(id);
                ++res.decorOutlineCount;
            } else {
                const bool inverse = l.inverse || std::find(opt.inverseOutlines.begin(), opt.inverseOutlines.end(),
                                                            outlineIndex) != opt.inverseOutlines.end();
                if (inverse) o["outlineConfig"] = {{"inverse", true}};
                outlineIds.push_back(id);
                ++outlineIndex;
                ++res.outlineCount;
            }
            objects.push_back(o);
        }
    }

    // --- the level: colour areas (coverage, start point, colours) and decor areas ---
    void WriteAreas() {
        // Positions among the coloured areas only: colourIndex picks from the palette, and rank is
        // the default painting order. Decor areas advance neither.
        int colourIndex = 0, rank = 0;
        for (size_t k = 0; k < areas.size(); ++k) {
            AreaItem& a = areas[k];
            if (!a.kept) continue;
            // Numbered by position among all areas, so the ids have gaps where one was not kept.
            const std::string id = (a.decor ? "e" : "a") + std::to_string(k);
            json o = {{"name", (a.decor ? "Decor area " : "Area ") + ShapeName(a.shape)},
                      {"id", id},
                      {"spline", SplineJson(a.rings[0].path, true, a.rings[0].sps)}};
            // The object carries the first ring itself. Further ones become children, numbered
            // from "Part 2".
            if (a.rings.size() > 1) {
                json children = json::array();
                for (size_t r = 1; r < a.rings.size(); ++r)
                    children.push_back({{"name", "Part " + std::to_string(r + 1)},
                                        {"spline", SplineJson(a.rings[r].path, true, a.rings[r].sps)}});
                o["children"] = children;
            }
            if (!a.decor) {
                // Built anew instead of reusing the weighing, because decor areas now hide this
                // one even when they lie lower in the drawing.
                CoveragePlanner::Region region;
                for (const Ring& r : a.rings) region.rings.push_back(r.points);
                // Decor areas draw over every coloured one; later coloured ones over earlier.
                for (const AreaItem& b : areas)
                    if (b.kept && (b.shape > a.shape || b.decor) && &b != &a)
                        for (const Ring& r : b.rings) region.occluders.push_back(r.points);
                std::vector<Vec2> cover = CoveragePlanner::CoveragePoints(region);
                Vec2 start = CoveragePlanner::StartPoint(region);
                // Leaves at least one point to cover, so the area can be completed however little
                // of it shows.
                if (cover.empty()) cover.push_back(start);
                // The first colour comes from the palette option, else from the fill. A neutral
                // fill that is not ink gets one of the cheerful colours instead.
                Color first = a.fill, b, c;
                if (colourIndex < static_cast<int>(opt.palette.size()))
                    first = opt.palette[static_cast<size_t>(colourIndex)];
                else if (Palette::IsNeutral(a.fill) && !a.ink) first = Palette::Cheerful(colourIndex);
                // Set before Companions, which copies the base's alpha for colours that are not
                // grey.
                first.a = 1.0f;
                Palette::Companions(first, b, c);
                // Listed colours replace the computed ones position by position. With one listed,
                // the other two still derive from the colour chosen above.
                if (a.colors.size() >= 1) first = a.colors[0];
                if (a.colors.size() >= 2) b = a.colors[1];
                if (a.colors.size() >= 3) c = a.colors[2];
                json pts = json::array();
                for (Vec2 p : cover) pts.push_back(J(p));
                o["colorAreaPoints"] = {{"order", a.explicitOrder ? a.order : rank},
                                        {"colorA", Hex(first)},
                                        {"colorB", Hex(b)},
                                        {"colorC", Hex(c)},
                                        {"startPoint", J(start)},
                                        {"points", pts}};
                ++colourIndex;
                ++rank;
                ++res.areaCount;
            } else {
                ++res.decorAreaCount;
            }
            colorIds.push_back(id);
            objects.push_back(o);
        }
    }

    // --- decor sprites: each marked group drawn into a picture ---
    void DrawDecorSprites() {
        for (size_t g = 0; g < doc.decorGroups.size(); ++g) {
            if (!doc.decorGroups[g].sprite) continue;
            Vec2 bmin{1e30f, 1e30f}, bmax{-1e30f, -1e30f};
            // Document order, so later shapes are painted over earlier ones.
            std::vector<size_t> members;
            for (size_t i = 0; i < doc.shapes.size(); ++i) {
                if (doc.shapes[i].decorGroup != static_cast<int>(g) || Skipped(static_cast<int>(i))) continue;
                members.push_back(i);
                // Stroke widths are still in the drawing's units, while the paths are already in
                // level units.
                const float pad = doc.shapes[i].stroked ? doc.shapes[i].strokeWidth * scale * 0.5f : 0.0f;
                for (const SvgSubpath& p : paths[i])
                    for (Vec2 q : p.Sample(8)) {
                        bmin = {std::min(bmin.x, q.x - pad), std::min(bmin.y, q.y - pad)};
                        bmax = {std::max(bmax.x, q.x + pad), std::max(bmax.y, q.y + pad)};
                    }
            }
            if (members.empty()) continue;
            const float ppu = opt.spritePixelsPerUnit;
            // Rounded up to whole pixels, with 4 added for a margin of 2 on each side. A box 3
            // units wide at 50 pixels a unit gives 154.
            const int w = std::max(2, static_cast<int>(std::ceil((bmax.x - bmin.x) * ppu)) + 4);
            const int h = std::max(2, static_cast<int>(std::ceil((bmax.y - bmin.y) * ppu)) + 4);
            auto pic = std::make_shared<PictureRaster>(w, h, Color::Clear());
            // Level units to pixels. Rows count downwards, so y is measured from the top of the
            // box, and the 2 is the margin.
            auto map = [&](Vec2 p) { return Vec2{(p.x - bmin.x) * ppu + 2.0f, (bmax.y - p.y) * ppu + 2.0f}; };
            for (size_t i : members) {
                const auto& s = doc.shapes[i];
                std::vector<std::vector<Vec2>> rings;
                for (const SvgSubpath& p : paths[i]) {
                    std::vector<Vec2> pts;
                    for (Vec2 q : p.Sample(12)) pts.push_back(map(q));
                    rings.push_back(std::move(pts));
                }
                // The fill comes first, so the stroke's inner half lies on top of it, as SVG
                // paints by default.
                if (s.filled) pic->FillRings(rings, s.fill);
                if (s.stroked)
                    for (size_t r = 0; r < rings.size(); ++r)
                        pic->StrokePolyline(rings[r], s.strokeWidth * scale * ppu, s.stroke, paths[i][r].closed);
            }
            // The id uses the group's index, but the file number counts the pictures made, so
            // files run 1, 2, 3 even when groups are passed over.
            const std::string id = "s" + std::to_string(g);
            const std::string path = opt.spritePrefix + "-" + std::to_string(spriteIds.size() + 1) + ".png";
            // Rounding the size up adds space on the right and bottom only, so the centre is not
            // exactly at half the picture. Hence the pivot is computed from it; its y counts from
            // the bottom.
            const Vec2 centre = (bmin + bmax) * 0.5f;
            // The picture's pivot sits where the group's box centre was drawn.
            const Vec2 pivot{(map(centre).x) / static_cast<float>(w), 1.0f - map(centre).y / static_cast<float>(h)};
            const SvgDocument::DecorGroup& group = doc.decorGroups[g];
            json o = {{"name", "Sprite " + (group.label.empty() ? group.id : group.label)},
                      {"id", id},
                      {"position", J(centre)},
                      {"spriteRenderer",
                       {{"sprite", path}, {"pixelsPerUnit", Shortest(ppu)}, {"pivot", J(pivot)}, {"sortingOrder", 5}}}};
            objects.push_back(o);
            spriteIds.push_back(id);
            // The picture is handed over in memory under the path the JSON names. Nothing is
            // written to disk here.
            res.sprites.push_back({path, pic});
        }
    }

    // --- the level's own fields, once it has something to trace and to colour ---
    void WriteLevel() {
        // A level needs something to trace and something to colour. On either error res.level
        // stays unset, though counts, warnings and sprites are already filled in.
        if (res.outlineCount == 0) {
            res.error = "nothing to trace: the drawing gives no outline";
            return;
        }
        if (res.areaCount == 0) {
            res.error = "nothing to colour: the drawing gives no area";
            return;
        }
        // A name from the options is taken as it is; only the document's title is cleaned. The
        // credit below keeps the title unchanged.
        std::string name = opt.name.empty() ? CleanTitle(doc.title) : opt.name;
        if (name.empty()) name = "Level";
        json level = {{"format", 1}, {"name", name}};
        if (!opt.icon.empty()) level["icon"] = opt.icon;
        // Empty fields are left out, and so is the whole credit when none is known.
        json credit = json::object();
        if (!doc.title.empty()) credit["title"] = doc.title;
        if (!doc.creator.empty()) credit["author"] = doc.creator;
        if (!opt.creditSource.empty()) credit["source"] = opt.creditSource;
        if (!opt.creditLicense.empty()) credit["license"] = opt.creditLicense;
        if (!credit.empty()) level["credit"] = credit;
        level["useColorBound"] = opt.colorBound;
        // The lists hold ids only; the objects they name are in "objects".
        level["outlineSplines"] = outlineIds;
        level["colorSplines"] = colorIds;
        level["decorOutlineSplines"] = decorIds;
        level["decorSpriteRenderers"] = spriteIds;
        level["objects"] = objects;
        res.level = std::move(level);
    }

    const SvgDocument& doc;
    const SvgLevelBuilder::Options& opt;
    SvgLevelBuilder::Result res;
    // Level units per drawing unit, set by FitIntoFrame. Stroke widths need it later, as they are
    // not scaled with the paths.
    float scale = 1.0f;
    std::vector<std::vector<SvgSubpath>> paths; // per shape, in level units
    // In document order, which the weighing from the top down relies on. Areas are flagged, not
    // erased, so the indexes in areaOfShape stay valid.
    std::vector<AreaItem> areas;
    std::vector<int> areaOfShape; // index into areas, -1 for none
    std::vector<LineOut> lines;
    json objects = json::array();
    json outlineIds = json::array(), colorIds = json::array(), decorIds = json::array(), spriteIds = json::array();
};

} // namespace

// Each call has its own assembly, so imports share no state. Failure is reported in the result's
// error text, not by an exception.
SvgLevelBuilder::Result SvgLevelBuilder::Build(const SvgDocument& doc, const Options& opt) {
    return LevelAssembly(doc, opt).Run();
}
