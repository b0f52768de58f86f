/*
 * Turns the JSON text of a level into a template in two stages. Parser first checks the fields and
 * gathers them in a LevelData, a flat list of nodes that refer to one another by index. Build then
 * makes game objects from that data and puts a LevelController on the root. ReadText joins the
 * two: the template's function holds the data and calls Build, and one trial tree goes through the
 * LevelValidator rules. A format fault is thrown as a FormatError and ends the reading at once,
 * while rule faults come back as a list and empty the template.
 */
#include "game/level/LevelTemplateReader.h"
#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplinePoint.h"
#include "game/level/ColorAreaPoints.h"
#include "game/level/JsonText.h"
#include "game/level/LevelController.h"
#include "game/level/OutlineConfig.h"
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

using nlohmann::json;

namespace {

// Raised inside the reader only; ReadText turns it into the result's message.
struct FormatError {
    // A path such as objects[2].spline.points[0], built with Join and Index. It is empty for the
    // document itself, which ReadText prints as "(top level)".
    std::string path;
    std::string message;
};

// The initial values here and in the structs below are what a level gets when its file leaves the
// field out.
struct SplineData {
    std::vector<eng::SplinePoint> points;
    bool closed = false;
    int samplesPerSegment = eng::Spline::kDefaultSamplesPerSegment;
};

// All three colours default to opaque red. An empty points list passes the reader, but the
// validator reports it once the area is listed in colorSplines.
struct AreaData {
    int32_t order = 0;
    eng::Color colorA{1, 0, 0, 1}, colorB{1, 0, 0, 1}, colorC{1, 0, 0, 1};
    eng::Vec2 startPoint{};
    std::vector<eng::Vec2> points;
};

// After ReadSprite the sprite is not null: the field is required, and LoadSprite fails rather than
// returning nothing.
struct SpriteData {
    std::shared_ptr<eng::Sprite> sprite;
    eng::Color color = eng::Color::White();
    int sortingOrder = 0;
};

// One object of the file. BuildNode adds a component for each optional that is set, so an unset
// one means no component, not one with default values.
struct NodeData {
    std::string name;
    eng::Vec3 position{};
    float rotation = 0.0f;
    eng::Vec3 scale{1, 1, 1};
    std::optional<SplineData> spline;
    std::optional<bool> inverse; // an OutlineConfig when set
    std::optional<AreaData> area;
    std::optional<SpriteData> sprite;
    std::vector<size_t> children; // indexes into LevelData::nodes
};

// Parser fills this once; afterwards the template's function holds it as const, so each tree is
// built from the same unchanged data.
struct LevelData {
    std::shared_ptr<eng::Sprite> icon;
    bool useColorBound = false;
    std::vector<NodeData> nodes; // pre-order
    std::vector<size_t> roots;   // top-level objects
    // Indexes into nodes, in the order the file lists them. Build keeps that order, and
    // LevelController relies on it for tracing and colouring.
    std::vector<size_t> outlines, colors, decorOutlines, decorSprites;
};

std::string Describe(const json& v) { return JsonText::Describe(v); }

// Objects nest through "children"; no picture needs more than a few levels,
// and every walk of the tree (reading, building, transforms) is recursive.
constexpr int kMaxObjectDepth = 16;

// Being noreturn, this lets callers use the value they have just tested without an else branch,
// and lets ReadColor end without a return.
[[noreturn]] void Fail(const std::string& path, const std::string& message) { throw FormatError{path, message}; }

[[noreturn]] void Expected(const std::string& path, const std::string& what, const json& got) {
    Fail(path, "expected " + what + ", got " + Describe(got));
}

// The empty path of the document adds no dot: Join("", "icon") gives "icon", and
// Join("objects[0]", "id") gives "objects[0].id".
std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Every object in the format only has the fields listed; a misspelt key is an
// error rather than a silently missing value.
void CheckKeys(const json& obj, const std::string& path, std::initializer_list<std::string_view> known) {
    // obj must already be known to be an object, because key() is not defined for the elements of
    // an array. Callers therefore test the type first.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool found = false;
        for (std::string_view k : known) found = found || it.key() == k;
        if (!found) Fail(Join(path, JsonText::Key(it.key())), "unknown field");
    }
}

// Hands its argument back so that the check can sit in an initialiser. The reference points into
// the parsed document and is valid only as long as that is.
const json& RequireObject(const json& v, const std::string& path) {
    if (!v.is_object()) Expected(path, "an object", v);
    return v;
}

// The value is tested as a double before it is narrowed, so a number too large for a float is
// refused instead of being converted. Exactly 1e7 still passes.
float ReadFloat(const json& v, const std::string& path) {
    if (!v.is_number()) Expected(path, "a number", v);
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e7) Expected(path, "a finite number of sensible size", v);
    return static_cast<float>(d);
}

// Numbers written with a fraction are refused even when whole, so 3.0 fails where 3 passes. lo and
// hi must lie within int32_t, because the result is narrowed after the range test. The text in
// what serves both failures, so it should name the range.
int32_t ReadInt(const json& v, const std::string& path, int64_t lo, int64_t hi, const std::string& what) {
    if (!v.is_number_integer()) Expected(path, what, v);
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) Expected(path, what, v);
    return static_cast<int32_t>(i);
}

// There is no conversion from other types: 0, 1 and "true" are all errors.
bool ReadBool(const json& v, const std::string& path) {
    if (!v.is_boolean()) Expected(path, "true or false", v);
    return v.get<bool>();
}

std::string ReadString(const json& v, const std::string& path) {
    if (!v.is_string()) Expected(path, "a string", v);
    return v.get<std::string>();
}

// A bad element is reported under its own index, such as position[1], and a wrong length under the
// path of the whole array.
eng::Vec2 ReadVec2(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 2) Expected(path, "[x, y]", v);
    return {ReadFloat(v[0], Index(path, 0)), ReadFloat(v[1], Index(path, 1))};
}

// [x, y] or [x, y, z]
eng::Vec3 ReadVec3(const json& v, const std::string& path) {
    if (!v.is_array() || (v.size() != 2 && v.size() != 3)) Expected(path, "[x, y] or [x, y, z]", v);
    // A missing z becomes 0. That suits positions and tangents, but ReadNode has to correct it for
    // a scale.
    eng::Vec3 r{ReadFloat(v[0], Index(path, 0)), ReadFloat(v[1], Index(path, 1)), 0.0f};
    if (v.size() == 3) r.z = ReadFloat(v[2], Index(path, 2));
    return r;
}

// The -1 for other characters lets ReadColor test both digits of a pair before it combines them.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] in 0..1.
eng::Color ReadColor(const json& v, const std::string& path) {
    const char* what = "a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1";
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Expected(path, what, v);
        // Alpha starts at 1, so a colour given without it is opaque.
        float c[4] = {1, 1, 1, 1};
        // Pair i sits at characters 1 + 2i and 2 + 2i, after the '#'. Seven characters give i = 0
        // to 2 and nine give 0 to 3, so c is never overrun. For "#ff8000" the channels are 255/255
        // = 1, 128/255 = about 0.502 and 0.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            const int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
            if (hi < 0 || lo < 0) Expected(path, what, v);
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return {c[0], c[1], c[2], c[3]};
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            c[i] = ReadFloat(v[i], Index(path, i));
            if (c[i] < 0.0f || c[i] > 1.0f) Expected(Index(path, i), "a value in 0..1", v[i]);
        }
        return {c[0], c[1], c[2], c[3]};
    }
    // Other JSON types and arrays of the wrong length end here.
    Expected(path, what, v);
}

// Reads one document per instance, since nodes, ids and images pile up in the members. ReadNode
// must have run for the whole tree before ReadList can turn ids into indexes.
class Parser {
public:
    explicit Parser(std::string baseDir) : baseDir(std::move(baseDir)) {}

    // name goes in holding the caller's default and is overwritten only when the file sets one.
    // The first fault found throws, so a returned LevelData has passed every check made here.
    std::shared_ptr<LevelData> Parse(const json& root, std::string& name) {
        RequireObject(root, "");
        CheckKeys(root, "",
                  {"format", "name", "icon", "credit", "useColorBound", "outlineSplines", "colorSplines",
                   "decorOutlineSplines", "decorSpriteRenderers", "objects"});
        // The format field may be left out, but if present it must be the integer 1. Here and
        // below contains() comes first, because operator[] on a const json must not be given a
        // missing key.
        if (root.contains("format")) {
            const json& f = root["format"];
            if (!f.is_number_integer() || f.get<int64_t>() != 1) Expected("format", "1", f);
        }
        if (root.contains("name")) name = ReadString(root["name"], "name");
        if (root.contains("credit")) {
            const json& c = RequireObject(root["credit"], "credit");
            CheckKeys(c, "credit", {"title", "author", "source", "license"});
            // The credit values are not kept; ReadString is called only for its type check.
            for (auto it = c.begin(); it != c.end(); ++it)
                ReadString(it.value(), Join("credit", JsonText::Key(it.key())));
        }
        // The icon has no fields for scale or pivot, so it gets the same values ReadSprite starts
        // from.
        if (root.contains("icon")) data->icon = LoadSprite(root["icon"], "icon", 100.0f, {0.5f, 0.5f});
        if (root.contains("useColorBound")) data->useColorBound = ReadBool(root["useColorBound"], "useColorBound");

        // An empty array passes here, but with no ids to refer to, such a level then fails on its
        // outlines.
        if (!root.contains("objects")) Fail("objects", "missing");
        const json& objects = root["objects"];
        if (!objects.is_array()) Expected("objects", "an array of objects", objects);
        // Depth counts from 1 for a top-level object, so 16 levels are accepted and an object on
        // the 17th fails.
        for (size_t i = 0; i < objects.size(); ++i) data->roots.push_back(ReadNode(objects[i], Index("objects", i), 1));

        // The lists are resolved after the whole tree is read, so they can name an object at any
        // depth, wherever it stands in the file.
        data->outlines = ReadList(root, "outlineSplines", Role::Spline);
        data->colors = ReadList(root, "colorSplines", Role::Spline);
        data->decorOutlines = ReadList(root, "decorOutlineSplines", Role::Spline);
        data->decorSprites = ReadList(root, "decorSpriteRenderers", Role::Sprite);
        // Outlines and decoration outlines share one limit, so it is their sum that counts.
        if (data->outlines.size() + data->decorOutlines.size() > LevelValidator::kMaxOutlines)
            Fail("outlineSplines", std::to_string(data->outlines.size() + data->decorOutlines.size()) +
                                       " outline and decoration outline splines; a level may have at most " +
                                       std::to_string(LevelValidator::kMaxOutlines));
        if (data->colors.size() > LevelValidator::kMaxAreas)
            Fail("colorSplines", std::to_string(data->colors.size()) + " areas; a level may have at most " +
                                     std::to_string(LevelValidator::kMaxAreas));
        // Loading takes the first outline as the current one: a level without any cannot start.
        if (data->outlines.empty()) Fail("outlineSplines", "expected at least one outline spline");
        return data;
    }

private:
    // Tells ReadList which component a listed object must carry.
    enum class Role { Spline, Sprite };

    // Reads one object and, through recursion, its children, and returns its index in nodes. A
    // parent comes before its children: an object A with children B and C, followed by an object
    // D, gives A 0, B 1, C 2 and D 3.
    size_t ReadNode(const json& v, const std::string& path, int depth) {
        RequireObject(v, path);
        // Tested before the children are visited, which is what bounds the recursion here and
        // later in BuildNode.
        if (depth > kMaxObjectDepth)
            Fail(path, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels of children");
        CheckKeys(v, path,
                  {"name", "id", "position", "rotation", "scale", "spline", "outlineConfig", "colorAreaPoints",
                   "spriteRenderer", "children"});
        const size_t index = data->nodes.size();
        // Nested objects share the one vector, so the limit covers the whole tree and not just one
        // level of it.
        if (index >= LevelValidator::kMaxObjects)
            Fail(path, "a level may have at most " + std::to_string(LevelValidator::kMaxObjects) + " objects");
        // The slot is claimed now to fix the index, but the fields are gathered in a local.
        // Reading the children appends to nodes and may move its storage, so a reference into it
        // held across the recursion would dangle.
        data->nodes.emplace_back();
        NodeData node;
        if (!v.contains("name")) Fail(Join(path, "name"), "missing");
        node.name = ReadString(v["name"], Join(path, "name"));
        if (v.contains("id")) {
            const std::string id = ReadString(v["id"], Join(path, "id"));
            if (id.empty()) Expected(Join(path, "id"), "a non-empty string", v["id"]);
            // emplace leaves an existing entry alone and returns false in second, which is how a
            // duplicate id shows. Objects without an id are allowed, but no list can name them.
            if (!ids.emplace(id, index).second) Fail(Join(path, "id"), "\"" + id + "\" is used by another object");
        }
        if (v.contains("position")) node.position = ReadVec3(v["position"], Join(path, "position"));
        if (v.contains("rotation")) node.rotation = ReadFloat(v["rotation"], Join(path, "rotation"));
        if (v.contains("scale")) {
            const json& s = v["scale"];
            // A single number scales x and y alike and leaves z at 1, so 2 becomes {2, 2, 1}.
            if (s.is_number()) {
                const float k = ReadFloat(s, Join(path, "scale"));
                node.scale = {k, k, 1.0f};
            } else {
                node.scale = ReadVec3(s, Join(path, "scale"));
                // ReadVec3 has set the missing z to 0, which would flatten the object. With this,
                // [2, 3] becomes {2, 3, 1}.
                if (s.size() == 2) node.scale.z = 1.0f;
            }
        }
        if (v.contains("spline")) node.spline = ReadSpline(v["spline"], Join(path, "spline"));
        if (v.contains("outlineConfig")) {
            const std::string p = Join(path, "outlineConfig");
            const json& c = RequireObject(v["outlineConfig"], p);
            CheckKeys(c, p, {"inverse"});
            // An empty outlineConfig still sets the optional, so the object gets the component
            // with inverse false.
            node.inverse = c.contains("inverse") ? ReadBool(c["inverse"], Join(p, "inverse")) : false;
        }
        if (v.contains("colorAreaPoints")) node.area = ReadArea(v["colorAreaPoints"], Join(path, "colorAreaPoints"));
        if (v.contains("spriteRenderer")) node.sprite = ReadSprite(v["spriteRenderer"], Join(path, "spriteRenderer"));
        if (v.contains("children")) {
            const std::string p = Join(path, "children");
            const json& c = v["children"];
            if (!c.is_array()) Expected(p, "an array of objects", c);
            for (size_t i = 0; i < c.size(); ++i) node.children.push_back(ReadNode(c[i], Index(p, i), depth + 1));
        }
        // nodes is indexed afresh because the children may have moved it.
        data->nodes[index] = std::move(node);
        return index;
    }

    // The limits are tested before the control points are converted, so an oversized spline fails
    // early.
    SplineData ReadSpline(const json& v, const std::string& path) {
        RequireObject(v, path);
        CheckKeys(v, path, {"closed", "samplesPerSegment", "points"});
        SplineData s;
        if (v.contains("closed")) s.closed = ReadBool(v["closed"], Join(path, "closed"));
        if (v.contains("samplesPerSegment"))
            s.samplesPerSegment = ReadInt(v["samplesPerSegment"], Join(path, "samplesPerSegment"), 1, 200,
                                          "a whole number from 1 to 200");
        const std::string pp = Join(path, "points");
        if (!v.contains("points")) Fail(pp, "missing");
        const json& pts = v["points"];
        // Two points are the least that make a segment, and the minimum also keeps the subtraction
        // below from reaching zero.
        if (!pts.is_array() || pts.size() < 2) Expected(pp, "an array of at least two control points", pts);
        if (pts.size() > LevelValidator::kMaxControlPoints)
            Fail(pp, std::to_string(pts.size()) + " control points; a spline may have at most " +
                         std::to_string(LevelValidator::kMaxControlPoints));
        // A closed spline has one more segment, from the last point back to the first. At 20
        // samples per segment, five points give 4 * 20 + 1 = 81 samples when open and 5 * 20 + 1 =
        // 101 when closed.
        const size_t samples = (pts.size() - (s.closed ? 0 : 1)) * static_cast<size_t>(s.samplesPerSegment) + 1;
        if (samples > LevelValidator::kMaxSplineSamples)
            Fail(path, std::to_string(samples) +
                           " samples (segments times samplesPerSegment); a spline may give at most " +
                           std::to_string(LevelValidator::kMaxSplineSamples));
        for (size_t i = 0; i < pts.size(); ++i) s.points.push_back(ReadControlPoint(pts[i], Index(pp, i)));
        return s;
    }

    // In the object form only position is required; a kind or tangent left out keeps the default
    // of SplinePoint.
    eng::SplinePoint ReadControlPoint(const json& v, const std::string& path) {
        eng::SplinePoint p;
        if (v.is_array()) { // shorthand: a corner without tangents
            p.kind = eng::SplinePointKind::Corner;
            p.position = ReadVec3(v, path);
            return p;
        }
        if (!v.is_object()) Expected(path, "a control point object or [x, y]", v);
        CheckKeys(v, path, {"kind", "position", "inTangent", "outTangent"});
        // The number in the file is the value of the enum itself, so reordering SplinePointKind
        // would change the meaning of existing levels. The range is tested before the cast.
        if (v.contains("kind"))
            p.kind = static_cast<eng::SplinePointKind>(ReadInt(v["kind"], Join(path, "kind"), 0, 2, "0, 1 or 2"));
        if (!v.contains("position")) Fail(Join(path, "position"), "missing");
        p.position = ReadVec3(v["position"], Join(path, "position"));
        if (v.contains("inTangent")) p.inTangent = ReadVec3(v["inTangent"], Join(path, "inTangent"));
        if (v.contains("outTangent")) p.outTangent = ReadVec3(v["outTangent"], Join(path, "outTangent"));
        return p;
    }

    // Checks form only. Whether startPoint and the coverage points lie inside the area is left to
    // the validator, which has the sampled ring to measure against.
    AreaData ReadArea(const json& v, const std::string& path) {
        RequireObject(v, path);
        CheckKeys(v, path, {"order", "colorA", "colorB", "colorC", "startPoint", "points"});
        AreaData a;
        if (v.contains("order"))
            a.order = ReadInt(v["order"], Join(path, "order"), -10000000, 10000000, "a whole number");
        if (v.contains("colorA")) a.colorA = ReadColor(v["colorA"], Join(path, "colorA"));
        if (v.contains("colorB")) a.colorB = ReadColor(v["colorB"], Join(path, "colorB"));
        if (v.contains("colorC")) a.colorC = ReadColor(v["colorC"], Join(path, "colorC"));
        if (v.contains("startPoint")) a.startPoint = ReadVec2(v["startPoint"], Join(path, "startPoint"));
        if (v.contains("points")) {
            const std::string pp = Join(path, "points");
            const json& pts = v["points"];
            if (!pts.is_array()) Expected(pp, "an array of [x, y]", pts);
            if (pts.size() > LevelValidator::kMaxCoveragePoints)
                Fail(pp, std::to_string(pts.size()) + " coverage points; an area may have at most " +
                             std::to_string(LevelValidator::kMaxCoveragePoints));
            for (size_t i = 0; i < pts.size(); ++i) a.points.push_back(ReadVec2(pts[i], Index(pp, i)));
        }
        return a;
    }

    SpriteData ReadSprite(const json& v, const std::string& path) {
        RequireObject(v, path);
        CheckKeys(v, path, {"sprite", "pixelsPerUnit", "pivot", "color", "sortingOrder"});
        SpriteData s;
        // Scale and pivot are read before the image because LoadSprite needs both to make the
        // sprite.
        float ppu = 100.0f;
        eng::Vec2 pivot{0.5f, 0.5f};
        if (v.contains("pixelsPerUnit")) {
            ppu = ReadFloat(v["pixelsPerUnit"], Join(path, "pixelsPerUnit"));
            // Tested after narrowing to float, so a positive number too small for a float, such as
            // 1e-60, is refused as zero would be.
            if (!(ppu > 0.0f)) Expected(Join(path, "pixelsPerUnit"), "a number above 0", v["pixelsPerUnit"]);
        }
        if (v.contains("pivot")) pivot = ReadVec2(v["pivot"], Join(path, "pivot"));
        if (!v.contains("sprite")) Fail(Join(path, "sprite"), "missing");
        s.sprite = LoadSprite(v["sprite"], Join(path, "sprite"), ppu, pivot);
        if (v.contains("color")) s.color = ReadColor(v["color"], Join(path, "color"));
        if (v.contains("sortingOrder"))
            s.sortingOrder = ReadInt(v["sortingOrder"], Join(path, "sortingOrder"), -32768, 32767,
                                     "a whole number from -32768 to 32767");
        return s;
    }

    // Image paths stay inside the content folder: relative, without "..".
    std::shared_ptr<eng::Sprite> LoadSprite(const json& v, const std::string& path, float ppu, eng::Vec2 pivot) {
        const std::string rel = ReadString(v, path);
        const std::filesystem::path p(rel);
        // Each part of the path is compared, so "a/../b.png" is refused while "..b.png" is an
        // ordinary name. The root name is tested separately because a Windows path such as
        // "C:b.png" counts as relative, yet would replace baseDir when joined to it.
        bool safe = !rel.empty() && p.is_relative() && !p.has_root_name();
        for (const auto& part : p) safe = safe && part != "..";
        if (!safe) Expected(path, "a relative image path inside the level folder", v);
        // Textures are shared between uses of the same path text, but each use gets its own
        // Sprite, since pivot and pixels per unit may differ. The key is the text as written, so
        // "a.png" and "./a.png" are loaded separately.
        auto it = images.find(rel);
        if (it == images.end()) {
            const std::string full = (std::filesystem::path(baseDir) / p).string();
            std::shared_ptr<eng::Texture2D> tex = eng::Texture2D::Load(full);
            if (!tex) Fail(path, "cannot read image \"" + rel + "\"");
            it = images.emplace(rel, tex).first;
        }
        auto sprite = std::make_shared<eng::Sprite>(
            it->second,
            eng::Rect{0, 0, static_cast<float>(it->second->Width()), static_cast<float>(it->second->Height())}, pivot,
            ppu);
        sprite->name = rel;
        return sprite;
    }

    // Turns a list of ids into node indexes in the same order. A missing key gives an empty list,
    // and an id listed twice gives its index twice.
    std::vector<size_t> ReadList(const json& root, const char* key, Role role) {
        std::vector<size_t> out;
        if (!root.contains(key)) return out;
        const json& list = root[key];
        if (!list.is_array()) Expected(key, "an array of object ids", list);
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string p = Index(key, i);
            const std::string id = ReadString(list[i], p);
            auto it = ids.find(id);
            if (it == ids.end()) Fail(p, "no object has the id \"" + id + "\"");
            const NodeData& n = data->nodes[it->second];
            // Build takes the component pointers of listed nodes without a null test; these two
            // checks are what entitle it to.
            if (role == Role::Spline && !n.spline) Fail(p, "object \"" + id + "\" has no spline");
            if (role == Role::Sprite && !n.sprite) Fail(p, "object \"" + id + "\" has no spriteRenderer");
            out.push_back(it->second);
        }
        return out;
    }

    std::string baseDir;
    // Shared so that the template's function can keep the data after the Parser is gone.
    std::shared_ptr<LevelData> data = std::make_shared<LevelData>();
    std::map<std::string, size_t> ids;
    std::map<std::string, std::shared_ptr<eng::Texture2D>> images;
};

// What BuildNode made for the node of the same index. The pointers do not own anything, and spline
// or sprite stays null when the node has none.
struct BuiltNode {
    eng::GameObject* object = nullptr;
    eng::Spline* spline = nullptr;
    eng::SpriteRenderer* sprite = nullptr;
};

// Creates the object, its components and then its children in file order. built must already have
// one slot per node: it is not resized during the recursion, so the reference b stays valid.
void BuildNode(const LevelData& data, size_t index, eng::GameObject* parent, std::vector<BuiltNode>& built) {
    const NodeData& n = data.nodes[index];
    eng::GameObject* go = eng::GameObject::Create(n.name, parent);
    go->transform.localPosition = n.position;
    go->transform.localRotation = eng::Quaternion::FromZ(n.rotation);
    go->transform.localScale = n.scale;
    BuiltNode& b = built[index];
    b.object = go;
    if (n.spline) {
        b.spline = go->AddComponent<eng::Spline>();
        b.spline->samplesPerSegment = n.spline->samplesPerSegment;
        b.spline->SetPoints(n.spline->points, n.spline->closed);
    }
    // Tests whether the optional is set, not its value, so an inverse of false still adds the
    // component.
    if (n.inverse) go->AddComponent<OutlineConfig>()->inverse = *n.inverse;
    if (n.area) {
        auto* a = go->AddComponent<ColorAreaPoints>();
        a->order = n.area->order;
        a->colorA = n.area->colorA;
        a->colorB = n.area->colorB;
        a->colorC = n.area->colorC;
        a->startPoint = n.area->startPoint;
        a->points = n.area->points;
    }
    if (n.sprite) {
        b.sprite = go->AddComponent<eng::SpriteRenderer>();
        b.sprite->SetSprite(n.sprite->sprite);
        b.sprite->SetColor(n.sprite->color);
        b.sprite->sortingOrder = n.sprite->sortingOrder;
    }
    for (size_t c : n.children) BuildNode(data, c, go, built);
}

// The controller comes last because its lists need the pointers collected in built. Each call
// makes its own objects and components from the same data.
void Build(const LevelData& data, eng::GameObject& root) {
    std::vector<BuiltNode> built(data.nodes.size());
    for (size_t r : data.roots) BuildNode(data, r, &root, built);
    auto* lc = root.AddComponent<LevelController>();
    lc->icon = data.icon;
    lc->useColorBound = data.useColorBound;
    for (size_t i : data.outlines) lc->outlineSplines.emplace_back(built[i].spline);
    for (size_t i : data.colors) lc->colorSplines.emplace_back(built[i].spline);
    for (size_t i : data.decorOutlines) lc->decorOutlineSplines.emplace_back(built[i].spline);
    for (size_t i : data.decorSprites) lc->decorSpriteRenderers.emplace_back(built[i].sprite);
}

// The rules judge the tree the game will build, so the template is built once
// (in an engine of its own when the thread has none) and thrown away.
std::vector<std::string> CheckRules(const eng::Template& level, const std::string& fileName,
                                    const LevelValidator::Options& rules) {
    std::unique_ptr<eng::Engine> own;
    if (!eng::Engine::HasCurrent()) own = std::make_unique<eng::Engine>();
    // Build puts a LevelController on the root, so the pointer dereferenced below is not null.
    eng::GameObject* root = level.Instantiate();
    std::vector<std::string> faults =
        LevelValidator::CheckLevel(*root->GetComponent<LevelController>(), fileName, rules);
    // The tree has to go while an engine is still current. If own holds that engine, it ends only
    // when the function returns.
    eng::Engine::Current().DestroyImmediate(root);
    return faults;
}

} // namespace

LevelTemplateReader::Result LevelTemplateReader::ReadText(std::string_view text, const std::string& fileName,
                                                          const std::string& baseDir,
                                                          const LevelValidator::Options& rules) {
    Result result;
    // The stem is the fallback, so "levels/cat.json" gives "cat". It also stays as the name when
    // the format check fails, because the file's own name is copied over only after Parse
    // succeeds.
    result.name = std::filesystem::path(fileName).stem().string();
    std::string parseError;
    const json root = JsonText::Parse(text, parseError);
    if (!parseError.empty()) {
        result.error = fileName + ": " + parseError;
        return result;
    }
    try {
        std::string name = result.name;
        std::shared_ptr<const LevelData> data = Parser(baseDir).Parse(root, name);
        result.name = name;
        // The function holds its own share of data, which keeps the nodes alive for as long as the
        // template can be instantiated.
        result.level = eng::Template(name, [data](eng::GameObject& go) { Build(*data, go); });
        result.faults = CheckRules(result.level, fileName, rules);
        if (!result.faults.empty()) {
            // Rule faults already begin with the file name, so nothing is put in front as in the
            // handlers below. Clearing the level keeps it in step with ok().
            result.error = result.faults.front();
            result.level = eng::Template();
        }
    } catch (const FormatError& e) {
        result.error = fileName + ": " + (e.path.empty() ? std::string("(top level)") : e.path) + ": " + e.message;
    } catch (const std::exception& e) {
        // FormatError does not derive from std::exception, hence the two handlers. This one turns
        // library failures, such as those of json or filesystem, into an error text too.
        result.error = fileName + ": " + e.what();
    }
    return result;
}

LevelTemplateReader::Result LevelTemplateReader::ReadFile(const std::string& path,
                                                          const LevelValidator::Options& rules) {
    // Binary mode hands the bytes to the parser unchanged, without line-ending conversion on
    // Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Result r;
        r.error = path + ": cannot open the file";
        return r;
    }
    std::ostringstream ss;
    // For an empty file this sets the fail bit of ss, but str() still returns the empty text,
    // which goes on to ReadText like any other.
    ss << in.rdbuf();
    return ReadText(ss.str(), path, std::filesystem::path(path).parent_path().string(), rules);
}
