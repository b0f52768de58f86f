/*
 * Reads SVG text into a flat list of shapes whose points, colours and stroke widths are final.
 * Parse loads the XML and takes title and creator from it, then hands the tree to a Walker. The
 * Walker first indexes ids, style rules and gradients over the whole tree, since an element may
 * use one defined after it, and only then walks the elements, passing transform, style, decor
 * group and data attributes down by argument. Shapes, decor groups and warnings go straight into
 * the output document. A drawing that expands past the visit limit is rejected whole.
 */
#include "tools/svgimport/SvgDocument.h"
#include "tools/svgimport/SvgPathParser.h"
#include "tools/svgimport/SvgTransform.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tinyxml2.h>

using tinyxml2::XMLElement;

namespace {

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which bytes above 127 are where
    // char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Element names without a namespace prefix ("svg:path" is a path).
std::string LocalName(const XMLElement& e) {
    // For matching tags only; Walk looks at the full name as well, to tell "svg:" elements from
    // those of other namespaces.
    const char* n = e.Name();
    const char* colon = std::strrchr(n, ':');
    return colon ? std::string(colon + 1) : std::string(n);
}

std::string Attr(const XMLElement& e, const char* name) {
    const char* v = e.Attribute(name);
    return v ? std::string(v) : std::string();
}

float Length(const XMLElement& e, const char* name, float fallback = 0.0f) {
    const char* v = e.Attribute(name);
    if (!v) return fallback;
    char* end = nullptr;
    const float f = std::strtof(v, &end);
    // strtof stops at the first character that is no part of a number, so "12px" reads as 12. Text
    // without a leading number, infinities, NaN and magnitudes above 1e30 give the fallback.
    return end == v || !std::isfinite(f) || std::fabs(f) > 1e30f ? fallback : f; // 1e400 is no length
}

// A prefix test, so "Decor 2" and "decorative" both count. The sprite marks below begin with
// "decor" too, so a sprite group passes both tests.
bool StartsWithDecor(const std::string& s) { return Lower(s).rfind("decor", 0) == 0; }
bool IsSpriteMark(const std::string& s) {
    const std::string l = Lower(s);
    return l.rfind("decor-sprite", 0) == 0 || l.rfind("decor_sprite", 0) == 0 || l.rfind("decorsprite", 0) == 0;
}

// The attributes Properties copies from an element. A property missing here can still come from a
// style rule or inline style.
const char* const kPresentation[] = {"fill",           "stroke",  "stroke-width", "fill-rule", "fill-opacity",
                                     "stroke-opacity", "opacity", "visibility",   "display"};

// One rule of a <style> element, kept in sheet order because a later rule overrides an earlier
// one.
struct CssRule {
    std::vector<std::string> selectors; // ".cls", "#id" or a tag
    std::map<std::string, std::string> declarations;
};

// A gradient reduced to its stop colours. The href is the bare id of another gradient, its "#"
// removed, and is used only while there are no stops.
struct Gradient {
    std::vector<eng::Color> stops;
    std::string href;
};

// Collects shapes from an XML tree into the document it was given. Prepare must run before Walk,
// which looks up references, rules and gradients in the tables Prepare fills. Both the document
// and the XML tree have to outlive the Walker, as it holds a reference to the one and pointers
// into the other.
class Walker {
public:
    explicit Walker(SvgDocument& doc) : doc(doc) {}

    // <use> of groups of <use> multiplies: ten a level, sixteen levels deep,
    // is 10^16 elements from a few hundred bytes. A drawing for a level has a
    // few thousand.
    static constexpr size_t kMaxVisits = 200000;
    // True once a visit was refused, which means the shapes gathered so far are incomplete.
    bool TooLarge() const { return visits > kMaxVisits; }

    // Gradients are resolved only after the whole tree is indexed, since one may refer to another
    // that stands later in the file.
    void Prepare(XMLElement& root) {
        Index(root);
        for (auto& [id, g] : gradients) ResolveGradient(id, 0);
    }

    // Handles one element and, for containers, its children in document order, so shapes are
    // appended in painting order. The decor argument is an index into doc.decorGroups, or -1
    // outside a marked group; data holds the data-level attributes gathered from the ancestors.
    void Walk(const XMLElement& e, const SvgTransform& parentCtm, const SvgStyle& parentStyle, int decor,
              const std::map<std::string, std::string>& data, int depth) {
        // Visits count elements as expanded, so one referenced by ten <use> counts ten times. Past
        // the limit each call returns at once and the recursion unwinds quickly.
        if (depth > 64 || ++visits > kMaxVisits) return;
        const std::string tag = LocalName(e);
        static const char* const kSkipped[] = {
            "defs", "clipPath", "mask",   "pattern",   "marker",         "symbol",         "metadata", "title",
            "desc", "style",    "script", "namedview", "linearGradient", "radialGradient", "filter",   "foreignObject"};
        for (const char* s : kSkipped)
            if (tag == s) return;
        // An element with a foreign prefix is dropped with its children. An <svg> passes under
        // whatever prefix it has.
        if (std::strchr(e.Name(), ':') && tag != "svg" && std::strncmp(e.Name(), "svg:", 4) != 0) return; // editor data
        if (tag == "text" || tag == "image" || tag == "flowRoot") {
            Warn("skipped a <" + tag + "> element" + (Attr(e, "id").empty() ? "" : " (id \"" + Attr(e, "id") + "\")"));
            return;
        }

        SvgTransform ctm = parentCtm;
        if (const char* t = e.Attribute("transform")) {
            SvgTransform local;
            if (!SvgTransform::Parse(t, local)) Warn("malformed transform \"" + std::string(t) + "\"");
            // The element's own transform is applied to its points first, then those of its
            // ancestors. After a malformed one the walk goes on with whatever Parse left in local.
            ctm = parentCtm * local;
        }
        // Leaving here drops the whole subtree. Visibility is tested further down, for each shape,
        // because in SVG a child can be visible inside a hidden group.
        const SvgStyle style = parentStyle.Child(Properties(e, tag));
        if (!style.display || style.opacity <= 0.0f) return;

        // A copy for each element, so what one child sets does not reach its siblings.
        std::map<std::string, std::string> myData = data;
        for (const tinyxml2::XMLAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
            const std::string n = a->Name();
            // The prefix has 11 characters: "data-level-role" is stored under "role", over the
            // value an ancestor gave.
            if (n.rfind("data-level-", 0) == 0) myData[n.substr(11)] = a->Value();
        }
        const std::string id = Attr(e, "id"), label = Attr(e, "inkscape:label");
        if (tag == "g" || tag == "svg" || tag == "a") {
            int myDecor = decor;
            // Looked at only while no ancestor is marked: a marked group inside a marked group
            // opens none of its own, and its shapes belong to the outer one.
            if (decor < 0 && (StartsWithDecor(id) || StartsWithDecor(label))) {
                doc.decorGroups.push_back({id, label, IsSpriteMark(id) || IsSpriteMark(label)});
                myDecor = static_cast<int>(doc.decorGroups.size()) - 1;
            }
            for (const XMLElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
                Walk(*c, ctm, style, myDecor, myData, depth + 1);
            return;
        }
        if (tag == "switch") {
            // The first child a plain renderer can show: no required extensions.
            for (const XMLElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
                if (!c->Attribute("requiredExtensions") && !c->Attribute("requiredFeatures") &&
                    LocalName(*c) != "foreignObject") {
                    Walk(*c, ctm, style, decor, myData, depth + 1);
                    break;
                }
            return;
        }
        if (tag == "use") {
            // The older xlink:href is preferred; plain href serves when it is absent or empty.
            // Only references within the document, "#id", are followed.
            std::string href = Attr(e, "xlink:href");
            if (href.empty()) href = Attr(e, "href");
            if (href.size() > 1 && href[0] == '#') {
                auto it = byId.find(href.substr(1));
                // The depth limit also ends a <use> that leads back to itself, since each
                // expansion goes at least one level deeper.
                if (it != byId.end() && depth < 16) {
                    // x and y act as a translation inside the element's own transform, so they are
                    // scaled and rotated with it.
                    const SvgTransform moved = ctm * SvgTransform::Translate(Length(e, "x"), Length(e, "y"));
                    const std::string refTag = LocalName(*it->second);
                    // Walk skips a <symbol> wherever it meets one, so its children are walked
                    // directly.
                    if (refTag == "symbol") {
                        for (const XMLElement* c = it->second->FirstChildElement(); c; c = c->NextSiblingElement())
                            Walk(*c, moved, style, decor, myData, depth + 1);
                    } else {
                        Walk(*it->second, moved, style, decor, myData, depth + 1);
                    }
                    return;
                }
            }
            Warn("skipped a <use> of \"" + href + "\" that names nothing");
            return;
        }

        std::vector<SvgSubpath> subpaths;
        if (tag == "path") {
            std::string error;
            // After an error, the subpaths already placed in the vector are still drawn.
            if (!SvgPathParser::Parse(Attr(e, "d"), subpaths, error))
                Warn("path" + (id.empty() ? std::string() : " \"" + id + "\"") + ": " + error);
        } else if (tag == "rect") {
            subpaths.push_back(SvgPathParser::Rect(Length(e, "x"), Length(e, "y"), Length(e, "width"),
                                                   Length(e, "height"), Length(e, "rx"), Length(e, "ry")));
        } else if (tag == "circle") {
            const float r = Length(e, "r");
            subpaths.push_back(SvgPathParser::Ellipse(Length(e, "cx"), Length(e, "cy"), r, r));
        } else if (tag == "ellipse") {
            subpaths.push_back(
                SvgPathParser::Ellipse(Length(e, "cx"), Length(e, "cy"), Length(e, "rx"), Length(e, "ry")));
        } else if (tag == "line") {
            subpaths.push_back(SvgPathParser::Polyline(
                {{Length(e, "x1"), Length(e, "y1")}, {Length(e, "x2"), Length(e, "y2")}}, false));
        } else if (tag == "polyline" || tag == "polygon") {
            subpaths.push_back(
                SvgPathParser::Polyline(SvgPathParser::ParsePoints(Attr(e, "points")), tag == "polygon"));
        } else {
            return; // unknown elements draw nothing
        }
        subpaths.erase(std::remove_if(subpaths.begin(), subpaths.end(), [](const SvgSubpath& s) { return s.Empty(); }),
                       subpaths.end());
        if (subpaths.empty() || !style.visible) return;

        SvgDocument::Shape shape;
        shape.id = id;
        shape.label = label;
        shape.tag = tag;
        shape.decorGroup = decor;
        shape.data = myData;
        // Points are moved to root coordinates here, so shapes need no transform afterwards.
        for (SvgSubpath& s : subpaths) s.Transform(ctm);
        shape.subpaths = std::move(subpaths);
        eng::Color c;
        if (ResolvePaint(style.fill, style.fillColor, style.fillUrl, c)) {
            // The opacities multiply into the alpha: an opaque colour with fill-opacity 0.5 and
            // opacity 0.5 ends at 0.25. At 0.01 or less the shape counts as unfilled.
            c.a *= style.fillOpacity * style.opacity;
            shape.filled = c.a > 0.01f;
            shape.fill = c;
        }
        shape.evenOdd = style.evenOdd;
        if (ResolvePaint(style.stroke, style.strokeColor, style.strokeUrl, c)) {
            c.a *= style.strokeOpacity * style.opacity;
            // The outline is already transformed, so its width must follow: 2 under a uniform
            // scale of 3 becomes 6.
            shape.strokeWidth = static_cast<float>(style.strokeWidth * ctm.MeanScale());
            shape.stroked = c.a > 0.01f && shape.strokeWidth > 0.0f;
            shape.stroke = c;
        }
        if (tag == "line") shape.filled = false; // a line encloses nothing
        if (shape.filled || shape.stroked) doc.shapes.push_back(std::move(shape));
    }

    // Appends the rules of one <style> text to css. Several <style> elements add up in document
    // order.
    void ReadCss(const std::string& text) {
        // Comments out, then "selectors { declarations }" rules.
        std::string s;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "/*") == 0) {
                const size_t end = text.find("*/", i + 2);
                // An unclosed comment swallows the rest of the sheet.
                if (end == std::string::npos) break;
                // Lands on the closing slash; the loop's own increment steps past it.
                i = end + 1;
                continue;
            }
            s += text[i];
        }
        size_t i = 0;
        while (true) {
            const size_t open = s.find('{', i);
            if (open == std::string::npos) break;
            const size_t close = s.find('}', open);
            if (close == std::string::npos) break;
            CssRule rule;
            std::stringstream sel(s.substr(i, open - i));
            std::string one;
            while (std::getline(sel, one, ',')) {
                one = Trim(one);
                // Only selectors that need no look at other elements or states are kept: ".a, g >
                // .b" leaves ".a". A rule with none left is dropped below.
                if (!one.empty() && one.find_first_of(" >+~:[") == std::string::npos) rule.selectors.push_back(one);
            }
            SvgStyle::ParseDeclarations(s.substr(open + 1, close - open - 1), rule.declarations);
            if (!rule.selectors.empty()) css.push_back(std::move(rule));
            i = close + 1;
        }
    }

private:
    size_t visits = 0;

    void Warn(const std::string& w) {
        // The same message is kept once, so a reference repeated a hundred times gives one
        // warning.
        if (std::find(doc.warnings.begin(), doc.warnings.end(), w) == doc.warnings.end()) doc.warnings.push_back(w);
    }

    // Visits the whole tree, including <defs> and other elements that Walk skips, since that is
    // where gradients, styles and referenced shapes usually stand.
    void Index(XMLElement& e) {
        // emplace keeps the first element of a repeated id; the gradient table below keeps the
        // last.
        if (const char* id = e.Attribute("id")) byId.emplace(id, &e);
        const std::string tag = LocalName(e);
        if (tag == "style" && e.GetText()) ReadCss(e.GetText());
        if (tag == "linearGradient" || tag == "radialGradient") {
            Gradient g;
            g.href = Attr(e, "xlink:href");
            if (g.href.empty()) g.href = Attr(e, "href");
            if (!g.href.empty() && g.href[0] == '#') g.href = g.href.substr(1);
            for (XMLElement* s = e.FirstChildElement(); s; s = s->NextSiblingElement()) {
                if (LocalName(*s) != "stop") continue;
                std::map<std::string, std::string> p;
                if (const char* c = s->Attribute("stop-color")) p["stop-color"] = c;
                if (const char* o = s->Attribute("stop-opacity")) p["stop-opacity"] = o;
                // Parsed after the attributes into the same map, so the inline style wins.
                if (const char* st = s->Attribute("style")) SvgStyle::ParseDeclarations(st, p);
                // Black is SVG's default for a stop without a colour.
                eng::Color c = eng::Color::Black();
                if (p.count("stop-color")) SvgStyle::ParseColor(p["stop-color"], c);
                if (p.count("stop-opacity"))
                    c.a = std::clamp(std::strtof(p["stop-opacity"].c_str(), nullptr), 0.0f, 1.0f);
                g.stops.push_back(c);
            }
            if (const char* id = e.Attribute("id")) gradients[id] = g;
        }
        for (XMLElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) Index(*c);
    }

    // A gradient without stops takes those of the one it refers to.
    void ResolveGradient(const std::string& id, int depth) {
        Gradient& g = gradients[id];
        // The depth limit ends chains that loop, such as two gradients without stops that refer to
        // each other.
        if (!g.stops.empty() || g.href.empty() || depth > 8) return;
        auto it = gradients.find(g.href);
        if (it == gradients.end()) return;
        ResolveGradient(g.href, depth + 1);
        g.stops = gradients[g.href].stops;
    }

    // Turns a paint into one flat colour; false means there is nothing to paint with, and out is
    // left alone. A gradient becomes the plain mean of its stops, wherever they sit: opaque red
    // and blue give (0.5, 0, 0.5).
    bool ResolvePaint(SvgStyle::Paint paint, eng::Color color, const std::string& url, eng::Color& out) {
        if (paint == SvgStyle::Paint::None) return false;
        if (paint == SvgStyle::Paint::Color) {
            out = color;
            return true;
        }
        auto it = gradients.find(url);
        if (it == gradients.end() || it->second.stops.empty()) return false;
        eng::Color sum{0, 0, 0, 0};
        for (const eng::Color& c : it->second.stops) sum = sum + c;
        out = sum * (1.0f / static_cast<float>(it->second.stops.size()));
        return true;
    }

    // Gathers an element's properties, later sources overwriting earlier ones: attributes,
    // matching rules in sheet order, then inline style. Selector kinds have no rank, so a later
    // ".a" rule overrides an earlier "#id" rule.
    std::map<std::string, std::string> Properties(const XMLElement& e, const std::string& tag) {
        std::map<std::string, std::string> p;
        for (const char* name : kPresentation)
            if (const char* v = e.Attribute(name)) p[name] = v;
        const std::string id = Attr(e, "id");
        std::vector<std::string> classes;
        std::stringstream cs(Attr(e, "class"));
        for (std::string c; cs >> c;) classes.push_back(c);
        for (const CssRule& r : css)
            for (const std::string& sel : r.selectors) {
                const bool match =
                    (sel[0] == '.' && std::find(classes.begin(), classes.end(), sel.substr(1)) != classes.end()) ||
                    (sel[0] == '#' && sel.substr(1) == id) || sel == tag;
                if (match) {
                    for (const auto& [k, v] : r.declarations) p[k] = v;
                    // One match is enough: the selectors of a rule share the same declarations.
                    break;
                }
            }
        if (const char* st = e.Attribute("style")) SvgStyle::ParseDeclarations(st, p);
        return p;
    }

    SvgDocument& doc;
    // Pointers into the tinyxml2 document, which owns the elements.
    std::map<std::string, XMLElement*> byId;
    std::map<std::string, Gradient> gradients;
    std::vector<CssRule> css;
};

// Depth first, comparing full names with their prefix; the start element itself is not tested.
// Null when there is no match.
const XMLElement* FindDescendant(const XMLElement* e, const char* name) {
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (std::strcmp(c->Name(), name) == 0) return c;
        if (const XMLElement* d = FindDescendant(c, name)) return d;
    }
    return nullptr;
}

// Takes null, so a failed FindDescendant can be passed in directly.
std::string TextOf(const XMLElement* e) { return e && e->GetText() ? Trim(e->GetText()) : std::string(); }

} // namespace

// The output is emptied first, so nothing of an earlier document survives. Warnings do not make it
// fail.
bool SvgDocument::Parse(const std::string& text, SvgDocument& out, std::string& error) {
    out = SvgDocument{};
    tinyxml2::XMLDocument xml;
    if (xml.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not valid XML: ") + (xml.ErrorStr() ? xml.ErrorStr() : "unknown error");
        return false;
    }
    XMLElement* root = xml.RootElement();
    if (!root || LocalName(*root) != "svg") {
        error = "the root element is not <svg>";
        return false;
    }
    if (const XMLElement* work = FindDescendant(root, "cc:Work")) {
        for (const XMLElement* c = work->FirstChildElement(); c; c = c->NextSiblingElement())
            if (std::strcmp(c->Name(), "dc:title") == 0) out.title = TextOf(c);
        if (const XMLElement* creator = FindDescendant(work, "dc:creator"))
            out.creator = TextOf(FindDescendant(creator, "dc:title"));
    }
    if (out.title.empty())
        for (const XMLElement* c = root->FirstChildElement(); c; c = c->NextSiblingElement())
            if (LocalName(*c) == "title") out.title = TextOf(c);

    Walker w(out);
    w.Prepare(*root);
    SvgStyle initial;
    // The root's own attributes are read like a group's.
    w.Walk(*root, SvgTransform{}, initial, -1, {}, 0);
    if (w.TooLarge()) {
        // The walk stopped partway, so the partial result is cleared instead of being passed on as
        // a drawing with shapes missing.
        out = SvgDocument{};
        error = "the drawing expands to more than " + std::to_string(Walker::kMaxVisits) +
                " elements (<use> of <use>); not a level's drawing";
        return false;
    }
    return true;
}

bool SvgDocument::Load(const std::string& path, SvgDocument& out, std::string& error) {
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), out, error);
}
