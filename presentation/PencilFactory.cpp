/*
 * Paints a pencil into textures from shapes given in pencil units, then builds sprites and a scene
 * object tree from them. The painting helpers take a Map from pencil space to pixels, so the same
 * body and tip code serves both the upright textures and the leaning picture. Body and tip are
 * separate upright textures with one frame and one pivot, which lets the tip lie exactly over the
 * body and take its own colour. CreateTemplate assembles the tree when its builder runs, and
 * Create instantiates it, adds the hide point and parks the pencil there.
 */
#include "presentation/PencilFactory.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Mathf.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "presentation/PencilController.h"
#include "presentation/ProceduralArt.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using eng::Color;
using eng::Vec2;

namespace {

// Pencil space: body width 1, tip point at the origin, the pencil along +y.
constexpr float kCone = 1.5f;     // tip to body
constexpr float kGraphite = 0.6f; // the coloured point
constexpr float kBodyEnd = 7.0f;
constexpr float kFerruleEnd = 7.7f;
constexpr float kEraserTop = 8.3f; // centre of the eraser's round end
constexpr float kLength = kEraserTop + 0.5f;
constexpr float kPixelsPerWidth = 28.0f;
constexpr float kMinX = -0.65f, kMaxX = 0.65f, kMinY = -0.2f, kMaxY = kLength + 0.15f;

const Color kOutline{0.30f, 0.22f, 0.16f, 1.0f};
const Color kWood{0.94f, 0.81f, 0.62f, 1.0f};
const Color kBodyLeft{0.97f, 0.72f, 0.12f, 1.0f};
const Color kBodyMid{1.0f, 0.84f, 0.26f, 1.0f};
const Color kBodyRight{0.93f, 0.64f, 0.10f, 1.0f};
const Color kFerrule{0.76f, 0.77f, 0.81f, 1.0f};
const Color kFerruleBand{0.58f, 0.59f, 0.64f, 1.0f};
const Color kEraser{0.95f, 0.56f, 0.60f, 1.0f};

using Map = std::function<Vec2(Vec2)>;

void Poly(eng::Texture2D& t, const Map& m, std::initializer_list<Vec2> pts, Color c) {
    std::vector<Vec2> px;
    px.reserve(pts.size());
    for (Vec2 p : pts) px.push_back(m(p));
    ProceduralArt::FillPolygon(t, px, c);
}

// Goes through Poly rather than filling a pixel rectangle, because under a turning map the box is
// no longer aligned with the pixel rows.
void Box(eng::Texture2D& t, const Map& m, float x0, float y0, float x1, float y1, Color c) {
    Poly(t, m, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c);
}

// Circles stay round under the map (a turn and a uniform scale).
void Disc(eng::Texture2D& t, const Map& m, Vec2 centre, float r, Color c) {
    // The pixel radius is measured by mapping a point on the rim, so it follows whatever scale the
    // map has: 0.5 becomes 14 pixels at 28 pixels per width.
    const Vec2 a = m(centre), b = m(centre + Vec2{r, 0.0f});
    ProceduralArt::FillCircle(t, a, (b - a).Magnitude(), c);
}

// Works back to front: the outline goes down as one larger dark silhouette, and the opaque parts
// painted over it leave only a border 0.07 wide. Moving the outline later would cover the pencil.
void PaintBody(eng::Texture2D& t, const Map& m) {
    const float w = 0.07f; // outline
    Poly(t, m, {{0.0f, -0.12f}, {0.5f + w, kCone}, {-0.5f - w, kCone}}, kOutline);
    Box(t, m, -0.5f - w, kCone - 0.05f, 0.5f + w, kEraserTop, kOutline);
    Disc(t, m, {0.0f, kEraserTop}, 0.5f + w, kOutline);

    // Half the cone's width at the height where the graphite ends: 0.5 * 0.6 / 1.5 = 0.2. The wood
    // starts there, so below it this texture shows just the outline colour until the tip is laid
    // over it.
    const float g = 0.5f * kGraphite / kCone;
    Poly(t, m, {{-g, kGraphite}, {g, kGraphite}, {0.5f, kCone}, {-0.5f, kCone}}, kWood);
    Box(t, m, -0.5f, kCone, -0.17f, kBodyEnd, kBodyLeft);
    Box(t, m, -0.17f, kCone, 0.17f, kBodyEnd, kBodyMid);
    Box(t, m, 0.17f, kCone, 0.5f, kBodyEnd, kBodyRight);
    Disc(t, m, {0.0f, kEraserTop}, 0.5f, kEraser);
    // Squares off the lower half of the eraser. The disc alone reaches down to 7.8 and would leave
    // gaps above the ferrule, which ends at 7.7.
    Box(t, m, -0.5f, kFerruleEnd, 0.5f, kEraserTop, kEraser);
    Box(t, m, -0.5f, kBodyEnd, 0.5f, kFerruleEnd, kFerrule);
    Box(t, m, -0.5f, kBodyEnd + 0.18f, 0.5f, kBodyEnd + 0.26f, kFerruleBand);
    Box(t, m, -0.5f, kBodyEnd + 0.44f, 0.5f, kBodyEnd + 0.52f, kFerruleBand);
}

// The triangle runs slightly past the graphite's edge, 0.01 to each side and 0.02 upward, so it
// overlaps the wood and no outline colour shows along the seam.
void PaintTip(eng::Texture2D& t, const Map& m, Color c) {
    const float g = 0.5f * kGraphite / kCone;
    Poly(t, m, {{0.0f, 0.0f}, {g + 0.01f, kGraphite + 0.02f}, {-g - 0.01f, kGraphite + 0.02f}}, c);
}

// The upright frame both pencil textures share.
Map Upright() {
    // Moves the frame's lower left corner to pixel (0, 0), which puts the pencil's point at about
    // (18.2, 5.6).
    return [](Vec2 p) { return Vec2{(p.x - kMinX) * kPixelsPerWidth, (p.y - kMinY) * kPixelsPerWidth}; };
}

// The size is rounded up to whole pixels: 1.3 by 9.15 pencil widths become 36.4 by 256.2, hence 37
// by 257. The clear fill matters because the shapes are blended over what is already there.
std::shared_ptr<eng::Texture2D> NewUpright(const char* name) {
    const int w = static_cast<int>(std::ceil((kMaxX - kMinX) * kPixelsPerWidth));
    const int h = static_cast<int>(std::ceil((kMaxY - kMinY) * kPixelsPerWidth));
    auto t = std::make_shared<eng::Texture2D>(w, h);
    t->Fill(Color::Clear());
    t->name = name;
    return t;
}

std::shared_ptr<eng::Sprite> UprightSprite(const std::shared_ptr<eng::Texture2D>& tex, float length) {
    // Chosen so that the pencil itself, not the texture with its margins, measures length: 28 *
    // 8.8 = 246.4 pixels over 20 units gives 12.32 pixels per unit. The lower bound keeps a zero
    // or negative length from dividing by zero or flipping the sign.
    const float ppu = kPixelsPerWidth * kLength / std::max(length, 0.01f);
    // Divides by the real, rounded-up texture size, since the pivot is a fraction of that. Using
    // the unrounded size would shift the point off the pivot.
    const Vec2 pivot{-kMinX * kPixelsPerWidth / static_cast<float>(tex->Width()),
                     -kMinY * kPixelsPerWidth / static_cast<float>(tex->Height())};
    auto s = std::make_shared<eng::Sprite>(
        tex, eng::Rect{0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())}, pivot, ppu);
    s->name = tex->name;
    return s;
}

// The source loops but does not start by itself, so it stays silent until something plays it.
eng::AudioSource* Sound(eng::GameObject& root, const char* name, const std::shared_ptr<eng::AudioClip>& clip,
                        const std::shared_ptr<eng::AudioMixerGroup>& group) {
    auto* s = eng::GameObject::Create(name, &root)->AddComponent<eng::AudioSource>();
    s->playOnAwake = false;
    s->loop = true;
    s->clip = clip;
    s->outputAudioMixerGroup = group;
    return s;
}

} // namespace

std::shared_ptr<eng::Texture2D> PencilFactory::BodyTexture() {
    // Painted on the first call and then shared by every sprite made from it, so a later change to
    // its pixels would show in all of them.
    static std::shared_ptr<eng::Texture2D> tex = [] {
        auto t = NewUpright("Pencil Body");
        PaintBody(*t, Upright());
        t->Apply();
        return t;
    }();
    return tex;
}

std::shared_ptr<eng::Texture2D> PencilFactory::TipTexture() {
    static std::shared_ptr<eng::Texture2D> tex = [] {
        auto t = NewUpright("Pencil Tip");
        PaintTip(*t, Upright(), Color::White());
        t->Apply();
        return t;
    }();
    return tex;
}

std::shared_ptr<eng::Sprite> PencilFactory::BodySprite(float length) { return UprightSprite(BodyTexture(), length); }
std::shared_ptr<eng::Sprite> PencilFactory::TipSprite(float length) { return UprightSprite(TipTexture(), length); }

// Bakes the turn and the tip colour into the pixels, so each call paints a new texture, unlike the
// shared upright ones. Positive degrees turn the pencil to the left.
std::shared_ptr<eng::Sprite> PencilFactory::LeaningSprite(float degrees, Color tipColor, float pixelsPerUnit) {
    const float a = degrees * eng::Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
    auto turn = [cs, sn](Vec2 p) { return Vec2{p.x * cs - p.y * sn, p.x * sn + p.y * cs}; };
    // Finds the box around the four turned corners of the upright frame. At 90 degrees the frame
    // lies on its side, x from -8.95 to 0.2, and the texture becomes 257 by 37.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Vec2 c : {Vec2{kMinX, kMinY}, Vec2{kMaxX, kMinY}, Vec2{kMaxX, kMaxY}, Vec2{kMinX, kMaxY}}) {
        const Vec2 r = turn(c);
        lo = {std::min(lo.x, r.x), std::min(lo.y, r.y)};
        hi = {std::max(hi.x, r.x), std::max(hi.y, r.y)};
    }
    const int w = static_cast<int>(std::ceil((hi.x - lo.x) * kPixelsPerWidth));
    const int h = static_cast<int>(std::ceil((hi.y - lo.y) * kPixelsPerWidth));
    auto tex = std::make_shared<eng::Texture2D>(w, h);
    tex->Fill(Color::Clear());
    tex->name = "Pencil Leaning";
    // Subtracting lo after the turn brings the turned frame's lower left corner to pixel (0, 0).
    // The pivot below undoes the same shift to find the point again.
    const Map m = [turn, lo](Vec2 p) { return (turn(p) - lo) * kPixelsPerWidth; };
    PaintBody(*tex, m);
    PaintTip(*tex, m, tipColor);
    tex->Apply();
    const Vec2 pivot{-lo.x * kPixelsPerWidth / static_cast<float>(w), -lo.y * kPixelsPerWidth / static_cast<float>(h)};
    auto s = std::make_shared<eng::Sprite>(tex, eng::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, pivot,
                                           pixelsPerUnit);
    s->name = tex->name;
    return s;
}

eng::Template PencilFactory::CreateTemplate(const Settings& settings) {
    // The builder holds its own copy of settings, so it can run after the caller's object is gone,
    // and it keeps the clips alive meanwhile.
    return eng::Template("Pencil", [settings](eng::GameObject& root) {
        root.layer = settings.layer;
        eng::GameObject* translation = eng::GameObject::Create("TranslationPivot", &root);
        eng::GameObject* rotation = eng::GameObject::Create("RotationPivot", translation);
        eng::GameObject* body = eng::GameObject::Create("Body", rotation);
        // The lean sits on the body, below the rotation pivot, so turning that pivot adds to the
        // lean instead of replacing it. At -30 degrees and length 20 the eraser end lies about 10
        // to the right and 17.3 up.
        body->transform.localRotation = eng::Quaternion::FromZ(settings.leanDegrees);
        // As a child of the body the tip inherits the lean, and with the shared pivot it needs no
        // offset.
        eng::GameObject* tip = eng::GameObject::Create("Tip", body);
        for (eng::GameObject* g : {translation, rotation, body, tip}) g->layer = settings.layer;
        auto* bodyRenderer = body->AddComponent<eng::SpriteRenderer>();
        bodyRenderer->SetSprite(BodySprite(settings.length));
        bodyRenderer->sortingOrder = settings.sortingOrder;
        auto* tipRenderer = tip->AddComponent<eng::SpriteRenderer>();
        tipRenderer->SetSprite(TipSprite(settings.length));
        tipRenderer->sortingOrder = settings.sortingOrder + 1;

        auto* pencil = root.AddComponent<PencilController>();
        pencil->translationPivot = translation;
        pencil->rotationPivot = rotation;
        pencil->tipRenderer = tipRenderer;
        pencil->body = body;
        pencil->bodyLength = settings.length;
        pencil->lineSFX = Sound(root, "LineSFX", settings.lineClip, settings.sfxGroup);
        pencil->colorSFX = Sound(root, "ColorSFX", settings.colorClip, settings.sfxGroup);
        pencil->SetColor(Color::Black());
    });
}

PencilController* PencilFactory::Create(eng::GameObject* parent, const Settings& settings) {
    eng::GameObject* root = CreateTemplate(settings).Instantiate(parent);
    auto* pencil = root ? root->GetComponent<PencilController>() : nullptr;
    if (!pencil) return nullptr;
    // The hide point is made outside the pencil's own tree, so it stays put when the pencil moves.
    // It is created only once a controller has been found; otherwise the result is null and no
    // hide point is left behind.
    eng::GameObject* hide = eng::GameObject::Create("PencilHidePoint", settings.hideParent);
    hide->transform.localPosition = settings.hideLocalPosition;
    pencil->hidePoint = hide;
    // Read after the local position is set, and in world space, because hideParent may itself be
    // moved, turned or scaled.
    pencil->SetPosition(hide->transform.GetPosition().XY());
    return pencil;
}
