/*
 * Judges a built level tree and returns one line of text per broken rule, so an empty list means
 * the level passes. Checker walks the outlines, decoration outlines, colour areas and decoration
 * sprites of a LevelController, adding to one shared list instead of stopping at the first fault.
 * Within a spline, a failed check ends those that depend on it. The file and text entry points go
 * through LevelTemplateReader, which calls CheckLevel on a trial tree, and CheckCatalogue repeats
 * the file check for the levels of a list.
 */
#include "game/level/LevelValidator.h"
#include "area/Triangulate.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelController.h"
#include "game/level/LevelTemplateReader.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include "game/level/PolygonMath.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

using eng::Vec2;

namespace {

// Closer than this and two samples are the same point.
constexpr double kRepeatDistance = 1e-4;
// A start point this close to the edge counts as on it.
constexpr double kOnEdge = 0.05;

std::string Num(double v) {
    if (std::isnan(v)) return "nan"; // whatever its sign bit
    char buf[32];
    // Six significant digits, so 12.3456789 prints as 12.3457. Sizes below 5e-7 print as 0, which
    // keeps rounding noise and "-0" out of the messages.
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 5e-7 ? 0.0 : v);
    return buf;
}
std::string Pt(Vec2 p) { return "(" + Num(p.x) + ", " + Num(p.y) + ")"; }

// Starts inside out, with min above max, so the first point added sets both corners. Empty()
// recognises that starting state.
struct Bounds {
    Vec2 min{1e30f, 1e30f}, max{-1e30f, -1e30f};
    void Add(Vec2 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    bool Empty() const { return min.x > max.x; }
};

// Serves one level: colourable and strokes add up over its splines and are judged by Run after the
// loops. It keeps references to the file name, options and output list, which must outlive it.
class Checker {
public:
    Checker(const std::string& file, const LevelValidator::Options& options, std::vector<std::string>& out)
        : file(file), options(options), out(out) {}

    // Gives "file: where: field: message", without the field part when field is empty.
    void Report(const std::string& where, const std::string& field, const std::string& message) {
        std::string line = file + ": " + where + ": ";
        if (!field.empty()) line += field + ": ";
        out.push_back(line + message);
    }

    // Gives, for example, object "Body" (colorSplines[2]), so an object can be found both by name
    // and by its place in the list.
    static std::string Where(const std::string& list, size_t i, const eng::GameObject& go) {
        return "object \"" + go.name + "\" (" + list + "[" + std::to_string(i) + "])";
    }

    void CheckFrame(const std::string& where, const Bounds& b) {
        // Bounds that no point was added to pass. The edges count as inside: with a half width of
        // 50, an x of 50 passes and 50.1 is reported.
        if (b.Empty() || !options.checkFrame) return;
        const float w = options.halfWidth, h = options.halfHeight;
        if (b.min.x >= -w && b.max.x <= w && b.min.y >= -h && b.max.y <= h) return;
        Report(where, "",
               "reaches x " + Num(b.min.x) + " to " + Num(b.max.x) + ", y " + Num(b.min.y) + " to " + Num(b.max.y) +
                   ", outside the camera's reach (x " + Num(-w) + " to " + Num(w) + ", y " + Num(-h) + " to " + Num(h) +
                   ")");
    }

    // Samples at infinity or NaN (transforms multiplied out of range) break every
    // later measure; reported once per spline.
    bool CheckSamples(const std::string& where, const std::string& field, const eng::Spline& spline) {
        // Stops at the first bad sample and returns false, so the caller can skip the measures
        // that need finite positions. Only x and y are looked at.
        for (size_t i = 0; i < spline.Samples().size(); ++i) {
            const eng::Vec3 p = spline.Samples()[i];
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= LevelValidator::kMaxCoordinate &&
                std::fabs(p.y) <= LevelValidator::kMaxCoordinate)
                continue;
            Report(where, field,
                   "sample " + std::to_string(i) + " lies at " + Pt(p.XY()) + ", not a finite position within " +
                       Num(LevelValidator::kMaxCoordinate) + " of the origin (check the transforms)");
            return false;
        }
        return true;
    }

    // Checks the pieces ToMultiCurves cuts the spline into and adds their number to the level's
    // total. Decoration outlines come through here too, so they count towards the stroke limit.
    void CheckStrokes(const std::string& where, eng::Spline& spline, bool inverse) {
        const std::vector<SplineCurve> curves = GameUtility::ToMultiCurves(spline, inverse);
        strokes += curves.size();
        for (size_t k = 0; k < curves.size(); ++k) {
            const auto& pts = curves[k].points;
            // The count is tested first; the second message reads pts[0], which needs a stroke
            // that has points.
            if (pts.size() < 2)
                Report(where, "spline",
                       "stroke " + std::to_string(k) + " has " + std::to_string(pts.size()) +
                           " point; strokes need at least two");
            else if (PolygonMath::Length(pts) <= 0.0)
                Report(where, "spline",
                       "stroke " + std::to_string(k) + " has no length (all its points at " + Pt(pts[0]) + ")");
        }
    }

    // Whether the ring can be filled as the game fills it.
    bool CheckRing(const std::string& where, const std::string& field, const eng::Spline& spline,
                   const std::vector<Vec2>& ring) {
        // The order of the tests matters: each relies on the ones before it, down to the
        // triangulation, which gets a finite, simple, clockwise ring. The first failure is
        // reported and returns false.
        if (!CheckSamples(where, field, spline)) return false;
        if (!spline.IsClosed()) {
            Report(where, field, "an area spline must be closed");
            return false;
        }
        const size_t n = ring.size();
        if (n < 3) {
            Report(where, field, "the ring has " + std::to_string(n) + " points; an area needs at least three");
            return false;
        }
        // Guards the divisions below, which turn a sample index into a segment index.
        const int sps = std::max(spline.samplesPerSegment, 1);
        for (size_t i = 0; i < n; ++i) {
            // The index wraps, so the last point is compared with the first as well. A ring that
            // repeats its start at the end is therefore reported.
            const size_t j = (i + 1) % n;
            if (Vec2::Distance(ring[i], ring[j]) < kRepeatDistance) {
                // At 20 samples per segment, sample 45 gives 45 / 20 = 2, the segment that starts
                // at points[2].
                const size_t seg = i / static_cast<size_t>(sps);
                Report(where, field,
                       "the point " + Pt(ring[i]) + " repeats (samples " + std::to_string(i) + " and " +
                           std::to_string(j) + ", on the segment from points[" + std::to_string(seg) + "] to points[" +
                           std::to_string(seg + 1) + "])");
                return false;
            }
        }
        // Indexes of the two crossing edges; edge e runs from ring[e] to the next point, and the
        // last one back to ring[0].
        size_t ea = 0, eb = 0;
        if (PolygonMath::FindSelfIntersection(ring, ea, eb)) {
            const Vec2 at = PolygonMath::ClosestApproach(ring[ea], ring[(ea + 1) % n], ring[eb], ring[(eb + 1) % n]);
            Report(where, field,
                   "the ring crosses itself at " + Pt(at) + " (on the segments from points[" +
                       std::to_string(ea / static_cast<size_t>(sps)) + "] and from points[" +
                       std::to_string(eb / static_cast<size_t>(sps)) + "]); an area must be a simple ring");
            return false;
        }
        // Negative for a clockwise ring with y up: (0,0), (0,1), (1,1), (1,0) gives -1. The tests
        // after this one rely on a negative area.
        const double area = PolygonMath::SignedArea(ring);
        if (area >= 0.0) {
            Report(where, field,
                   area == 0.0
                       ? "the ring encloses nothing"
                       : "the ring runs counter-clockwise; areas must run clockwise (y up), or they draw nothing");
            return false;
        }
        std::vector<int32_t> tris;
        Triangulate::Execute(ring, tris);
        double covered = 0.0;
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const Vec2 a = ring[static_cast<size_t>(tris[t])], b = ring[static_cast<size_t>(tris[t + 1])],
                       c = ring[static_cast<size_t>(tris[t + 2])];
            const Vec2 tri[3] = {a, b, c};
            covered += std::fabs(PolygonMath::SignedArea(tri));
        }
        // A simple ring of n points splits into n - 2 triangles. area is negative here, so covered
        // + area is the difference between the two sizes. For an area of -200 the tolerance is 0.2
        // + 0.0001: covering 199.9 passes and 199.5 is reported.
        if (tris.size() != (n - 2) * 3 || std::fabs(covered + area) > 1e-3 * std::fabs(area) + 1e-4) {
            char pct[32];
            std::snprintf(pct, sizeof pct, "%.1f%%", 100.0 * covered / -area);
            Report(where, field,
                   "the triangulation gives " + std::to_string(tris.size() / 3) + " of " + std::to_string(n - 2) +
                       " triangles, covering " + pct + " of the ring's area; the mesh would not match it");
            return false;
        }
        return true;
    }

    // An area is the ring of the spline itself plus one ring for each direct child that has a
    // spline; deeper descendants are not looked at.
    void CheckArea(const std::string& where, eng::Spline& spline, Bounds& picture) {
        spline.RebuildSamples();
        std::vector<std::vector<Vec2>> rings;
        bool ringsOk = true;
        Bounds b;
        rings.push_back(GameUtility::GetSampleVector2Positions(spline, false));
        // CheckRing stands left of && so that it still runs when ringsOk is already false.
        // Swapping the two would hide the faults of later rings.
        ringsOk = CheckRing(where, "spline", spline, rings.back()) && ringsOk;
        eng::GameObject& go = spline.gameObject();
        for (size_t c = 0; c < go.ChildCount(); ++c) {
            eng::Spline* child = go.GetChild(c)->GetComponent<eng::Spline>();
            if (!child) continue;
            child->RebuildSamples();
            rings.push_back(GameUtility::GetSampleVector2Positions(*child, false));
            ringsOk =
                CheckRing(where, "child \"" + go.GetChild(c)->name + "\" spline", *child, rings.back()) && ringsOk;
        }
        // Broken rings are included, so an area outside the frame is reported even when its shape
        // is at fault as well.
        for (const auto& r : rings)
            for (Vec2 p : r) {
                b.Add(p);
                picture.Add(p);
            }
        CheckFrame(where, b);
        // Its bound's size divides the texture coordinates.
        if (ringsOk &&
            (b.max.x - b.min.x < LevelValidator::kMinAreaSize || b.max.y - b.min.y < LevelValidator::kMinAreaSize))
            Report(where, "spline",
                   "the area is " + Num(b.max.x - b.min.x) + " wide and " + Num(b.max.y - b.min.y) +
                       " high; an area must be at least " + Num(LevelValidator::kMinAreaSize) + " across both ways");

        // Without this component the shape has still been checked, but the area does not count as
        // colourable.
        const auto* cap = go.GetComponent<ColorAreaPoints>();
        if (!cap) return;
        ++colourable;
        if (cap->points.empty())
            Report(where, "colorAreaPoints.points", "a colourable area needs at least one coverage point");
        if (!ringsOk) return; // inside and outside mean nothing for a broken ring
        // The rings are joined, not cut out of one another: a point inside one of them is inside
        // the area.
        auto inside = [&](Vec2 p) {
            for (const auto& r : rings)
                if (PolygonMath::Contains(r, p)) return true;
            return false;
        };
        auto edgeDistance = [&](Vec2 p) {
            double d = 1e300;
            for (const auto& r : rings) d = std::min(d, PolygonMath::DistanceToRing(r, p));
            return d;
        };
        for (size_t k = 0; k < cap->points.size(); ++k)
            if (!inside(cap->points[k]))
                Report(where, "colorAreaPoints.points[" + std::to_string(k) + "]",
                       Pt(cap->points[k]) + " is outside the area");
        // Coverage points get no tolerance, but a start point may lie up to kOnEdge outside: 0.03
        // from the edge passes, 0.08 is reported.
        const Vec2 sp = cap->startPoint;
        if (!inside(sp) && edgeDistance(sp) > kOnEdge)
            Report(where, "colorAreaPoints.startPoint",
                   Pt(sp) + " is outside the area (" + Num(edgeDistance(sp)) + " from its edge)");
    }

    void Run(const LevelController& level) {
        Bounds picture;
        if (options.requireIcon && !level.icon) Report("(level)", "icon", "missing; every level needs an icon");
        if (level.outlineSplines.empty())
            Report("(level)", "outlineSplines", "a level needs at least one outline spline");
        for (size_t i = 0; i < level.outlineSplines.size(); ++i) {
            eng::Spline* s = level.outlineSplines[i].Get();
            // Only the outline list reports an empty reference; the other three lists pass over
            // theirs.
            if (!s) {
                Report("outlineSplines[" + std::to_string(i) + "]", "", "the spline is gone");
                continue;
            }
            const std::string where = Where("outlineSplines", i, s->gameObject());
            s->RebuildSamples();
            // Strokes and bounds would mean nothing with bad samples, so the loop goes on to the
            // next spline.
            if (!CheckSamples(where, "spline", *s)) continue;
            const auto* cfg = s->gameObject().GetComponent<OutlineConfig>();
            CheckStrokes(where, *s, cfg && cfg->inverse);
            Bounds b;
            for (const auto& p : s->Samples()) {
                b.Add(p.XY());
                picture.Add(p.XY());
            }
            CheckFrame(where, b);
        }
        for (size_t i = 0; i < level.decorOutlineSplines.size(); ++i) {
            eng::Spline* s = level.decorOutlineSplines[i].Get();
            if (!s) continue;
            const std::string where = Where("decorOutlineSplines", i, s->gameObject());
            s->RebuildSamples();
            if (!CheckSamples(where, "spline", *s)) continue;
            // Decoration outlines are cut with inverse false, whether or not the object has an
            // OutlineConfig.
            CheckStrokes(where, *s, false);
            Bounds b;
            for (const auto& p : s->Samples()) b.Add(p.XY());
            CheckFrame(where, b);
        }
        for (size_t i = 0; i < level.colorSplines.size(); ++i) {
            eng::Spline* s = level.colorSplines[i].Get();
            if (!s) continue;
            CheckArea(Where("colorSplines", i, s->gameObject()), *s, picture);
        }
        // Compared only now because both outline loops add to the total.
        if (strokes > LevelValidator::kMaxStrokes)
            Report("(level)", "outlineSplines",
                   "the outlines cut into " + std::to_string(strokes) +
                       " strokes at their corners; a level may have at most " +
                       std::to_string(LevelValidator::kMaxStrokes));
        // An area with a broken ring was counted too, so its own fault does not bring this message
        // along.
        if (colourable == 0)
            Report("(level)", "colorSplines",
                   "a level needs at least one colourable area (a colour spline with colorAreaPoints)");
        for (size_t i = 0; i < level.decorSpriteRenderers.size(); ++i) {
            eng::SpriteRenderer* r = level.decorSpriteRenderers[i].Get();
            if (!r || !r->GetSprite()) continue;
            const eng::Sprite& sp = *r->GetSprite();
            // The pivot is a fraction of the size, so lo is the lower left corner relative to it.
            // A 4 by 2 sprite with pivot (0.5, 0.5) runs from (-2, -1) to (2, 1).
            const Vec2 size = sp.Size(), lo{-sp.pivot.x * size.x, -sp.pivot.y * size.y};
            Bounds b;
            // All four corners are transformed, because under rotation the extremes need not come
            // from lo and its opposite.
            for (Vec2 c : {lo, lo + Vec2{size.x, 0}, lo + size, lo + Vec2{0, size.y}})
                b.Add(r->transform().TransformPoint({c.x, c.y, 0}).XY());
            CheckFrame(Where("decorSpriteRenderers", i, r->gameObject()), b);
        }
    }

private:
    const std::string& file;
    const LevelValidator::Options& options;
    std::vector<std::string>& out;
    int colourable = 0;
    size_t strokes = 0;
};

} // namespace

std::vector<std::string> LevelValidator::CheckLevel(const LevelController& level, const std::string& file,
                                                    const Options& options) {
    // Although level is const, the check resamples its splines through the references it holds.
    std::vector<std::string> out;
    Checker(file, options, out).Run(level);
    return out;
}

namespace {

std::vector<std::string> CheckRead(const LevelTemplateReader::Result& r) {
    // A format error sets only error, while broken rules fill faults and copy the first one into
    // error. Returning one or the other keeps that first fault from appearing twice.
    if (r.ok()) return {};
    return r.faults.empty() ? std::vector<std::string>{r.error} : r.faults;
}

} // namespace

std::vector<std::string> LevelValidator::CheckLevelFile(const std::string& path, const Options& options) {
    // The reader runs CheckLevel with these options itself, so its result only needs unpacking.
    return CheckRead(LevelTemplateReader::ReadFile(path, options));
}

std::vector<std::string> LevelValidator::CheckLevelText(const std::string& text, const std::string& file,
                                                        const std::string& baseDir, const Options& options) {
    return CheckRead(LevelTemplateReader::ReadText(text, file, baseDir, options));
}

std::vector<std::string> LevelValidator::CheckCatalogue(const std::string& path, const Options& options) {
    LevelCatalogueReader::Result cat = LevelCatalogueReader::ReadFile(path, false);
    std::vector<std::string> out;
    // The list's own faults; each level's come from its own check below.
    for (size_t start = 0; start < cat.error.size();) {
        // Splits the error text at line breaks. For "a\nb" start goes from 0 to 2 to 4, which is
        // past the end and stops the loop; an empty text adds nothing.
        size_t end = cat.error.find('\n', start);
        if (end == std::string::npos) end = cat.error.size();
        out.push_back(cat.error.substr(start, end - start));
        start = end + 1;
    }
    // One engine lasts for the whole loop, so the reader finds a current one for each level
    // instead of making its own.
    std::unique_ptr<eng::Engine> own;
    if (!eng::Engine::HasCurrent()) own = std::make_unique<eng::Engine>();
    for (const std::string& file : cat.files) {
        // A file already reported as missing is not read, which would add a second line saying it
        // cannot be opened. The match depends on the words "does not exist" in the catalogue
        // reader's message, so the two must change together.
        if (std::find_if(out.begin(), out.end(), [&](const std::string& m) {
                return m.find(file + " does not exist") != std::string::npos;
            }) != out.end())
            continue;
        for (std::string& m : CheckLevelFile(file, options)) out.push_back(std::move(m));
    }
    return out;
}
