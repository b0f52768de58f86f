/*
 * Builds a demonstration picture in the running engine: a flower of colour areas in different
 * states, and a stem drawn as an outline. Ring and curve helpers make the points, and one area
 * template supplies the petals and the heart. Two areas are filled at once, one is masked and
 * given a DemoBrush, one shows its pattern, and the stem gets a DemoTracer. After Build() returns,
 * those two components keep the scene moving from their own updates.
 */
#include "DemoScene.h"
#include "outline/OutlineShaders.h"
#include "DemoBrush.h"
#include "DemoTracer.h"
#include "area/ColorArea.h"
#include "area/ColorAreaTemplate.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "outline/MasterOutline.h"
#include "outline/SplineCurve.h"
#include "outline/SubOutlineFactory.h"
#include <cmath>
#include <vector>

using eng::Color;
using eng::Vec2;

namespace {

const Color kPaper{0.96f, 0.95f, 0.92f, 1.0f};
const Color kInk{0.16f, 0.16f, 0.18f, 1.0f};
const Color kPink{0.93f, 0.42f, 0.55f, 1.0f};
const Color kYellow{0.98f, 0.80f, 0.25f, 1.0f};
constexpr float kPi = 3.14159265f;

// Clockwise, as colour areas expect their rings.
std::vector<Vec2> Ellipse(Vec2 c, float along, float across, float angle, int n = 48) {
    std::vector<Vec2> ring;
    const float ca = std::cos(angle), sa = std::sin(angle);
    for (int i = 0; i < n; ++i) {
        // The minus sign makes the ring clockwise: it starts at the end of the long axis, (along,
        // 0), and a quarter of the way round is at (0, -across), before the turn by angle. The
        // first point is not repeated at the end.
        const float t = -2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float x = along * std::cos(t), y = across * std::sin(t);
        ring.push_back({c.x + x * ca - y * sa, c.y + x * sa + y * ca});
    }
    return ring;
}

// Gives n + 1 points from a to b, pushed sideways by a half sine wave, so the ends stay exact and
// the middle is moved by the full bend. A positive bend goes to the left of the direction from a
// to b. The two ends must differ, or the length divided by is zero.
std::vector<Vec2> Curve(Vec2 a, Vec2 b, float bend, int n = 32) {
    std::vector<Vec2> points;
    const Vec2 d = b - a;
    const Vec2 side = Vec2{-d.y, d.x} * (1.0f / std::sqrt(Vec2::Dot(d, d)));
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        points.push_back(a + d * t + side * (bend * std::sin(kPi * t)));
    }
    return points;
}

// The picture's line round an area, drawn whole.
void Decoration(const std::vector<Vec2>& ring, const std::shared_ptr<eng::Material>& material, int order) {
    auto* line = eng::GameObject::Create("Decoration")->AddComponent<eng::LineRenderer>();
    std::vector<eng::Vec3> loop;
    // The ring does not repeat its first point, so SetLoop(true) below is what closes the line.
    for (Vec2 p : ring) loop.push_back(eng::Vec3{p, 0});
    line->SetPositions(loop);
    line->SetLoop(true);
    line->SetWidth(1.6f, 1.6f);
    line->sortingOrder = order;
    line->SetSharedMaterial(material);
}

} // namespace

void DemoScene::Build(eng::Engine&) {
    OutlineShaders::Register();
    eng::GameObject* cam = eng::GameObject::Create("Main Camera");
    cam->transform.SetPosition({0, -10, 0});
    auto* camera = cam->AddComponent<eng::Camera>();
    camera->orthographicSize = 100.0f;
    camera->backgroundColor = kPaper;

    auto decor = std::make_shared<eng::Material>("OutlineDecor", "Decoration");
    decor->SetColor("_Color", kInk);

    // A flower: five petals round a heart, on a stem that is being traced.
    ColorAreaTemplate::Assets assets = ColorAreaTemplate::CreateAssets();
    eng::Template areaTemplate = ColorAreaTemplate::Create(assets);
    // Makes one area from the shared template, with its ring as both outline and points. The
    // decoration line goes two orders above the area, so callers must space their orders to keep
    // one area's line from mixing with the next area.
    auto makeArea = [&](std::vector<Vec2> ring, int order) {
        ColorArea* area = areaTemplate.Instantiate()->GetComponent<ColorArea>();
        area->Initialize(ring, false);
        area->SetAreaPoints(ring);
        area->SetLayerOrder(order);
        area->SetPatternEnabled(false); // each area binds its own paint texture
        Decoration(ring, decor, order + 2);
        return area;
    };
    const Vec2 heart{0, 30};
    std::vector<ColorArea*> petals;
    for (int k = 0; k < 5; ++k) {
        // Petals are 72 degrees apart, counter-clockwise from the top: petal 0 is centred at (0,
        // 57), petal 1 near (-25.7, 38.3). Each points outwards, and its inner tip, 27 - 18 = 9
        // units from the centre, lies inside the heart's radius of 12.5.
        const float angle = kPi * 0.5f + 2.0f * kPi * static_cast<float>(k) / 5.0f;
        const Vec2 c = heart + Vec2{std::cos(angle), std::sin(angle)} * 27.0f;
        // Steps of 3 leave room for each petal's line: areas at -100, -97 up to -88, lines at -98,
        // -95 up to -86. The heart at -80 comes after them all.
        petals.push_back(makeArea(Ellipse(c, 18.0f, 11.0f, angle), -100 + 3 * k));
    }
    ColorArea* middle = makeArea(Ellipse(heart, 12.5f, 12.5f, 0), -80);

    // Filled areas take the draw material's colour when filled.
    assets.drawMaterial->SetColor("_Color", kYellow);
    middle->Fill();
    assets.drawMaterial->SetColor("_Color", kPink);
    petals[2]->Fill();
    assets.tempDrawMaterial->SetColor("_Color", kPink);

    // The current area, masked and rubbed past its edges; the next one waits
    // with its pulsing pattern.
    ColorArea* current = petals[0];
    current->SetAsColorDrawMask(true);
    auto* brush = current->gameObject().AddComponent<DemoBrush>();
    brush->area.Reset(current);
    // Four slanted strokes, alternating in direction so that they join into one zigzag: (15, 44)
    // to (-15, 50), then (-15, 53) to (15, 59). The petal is only 11 wide to each side and ends at
    // y = 75, so strokes to 15 and up to y = 77 cross its edge and show the mask at work.
    for (int row = 0; row < 4; ++row) {
        const float y = 44.0f + 9.0f * static_cast<float>(row);
        const float x = row % 2 == 0 ? -15.0f : 15.0f;
        brush->path.push_back({-x, y});
        brush->path.push_back({x, y + 6.0f});
    }
    petals[1]->SetPatternEnabled(true);

    SubOutlineFactory::Settings s;
    s.lineWidth = 2.4f;
    s.guideDotRadius = 0.9f;
    s.guidePadding = 4.0f;
    eng::GameObject* stem = eng::GameObject::Create("Stem");
    auto* outline = stem->AddComponent<MasterOutline>();
    outline->subOutlineTemplate = SubOutlineFactory::CreateTemplate(s);
    std::vector<SplineCurve> curves(2);
    // The stem starts just under the heart, whose lower edge is at 30 - 12.5 = 17.5, and bows to
    // the right. The second curve is a side branch that begins close to the stem and, with its
    // negative bend, arches upwards.
    curves[0].points = Curve({0, 17}, {-6, -88}, 7.0f);
    curves[1].points = Curve({-3, -45}, {-38, -30}, -9.0f);
    outline->Initialize(curves);
    auto* tracer = stem->AddComponent<DemoTracer>();
    tracer->outline.Reset(outline);
    tracer->startSpeed = 14.0f;
    tracer->acceleration = 6.0f;
}
