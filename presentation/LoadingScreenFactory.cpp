/*
 * Builds the whole loading screen in code and returns its controller, switched off. Create makes
 * the root first, hangs the camera, spline, stroke and canvas under it, then puts the finished
 * tree on one layer and hands the parts to the controller. Heart supplies the spline's points when
 * the settings bring no picture. The camera and the spline are both placed at the settings'
 * position, so they must move together for the picture to stay in view.
 */
#include "presentation/LoadingScreenFactory.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "outline/SubOutline.h"
#include "outline/SubOutlineFactory.h"
#include "presentation/LoadingController.h"
#include "presentation/PencilFactory.h"
#include <cmath>

using eng::Vec3;

namespace {

// Walks the whole subtree as it stands at the call; a child added afterwards keeps its own layer.
void SetLayer(eng::GameObject& g, int layer) {
    g.layer = layer;
    for (size_t i = 0; i < g.ChildCount(); ++i) SetLayer(*g.GetChild(i), layer);
}

} // namespace

std::vector<eng::SplinePoint> LoadingScreenFactory::Heart(float scale) {
    // x = 16 sin^3 t, y = 13 cos t - 5 cos 2t - 2 cos 3t - cos 4t, with Bezier
    // handles from the derivative; both cusps are corners.
    constexpr int kPoints = 12;
    // Twelve points a full turn apart in equal steps of 30 degrees, so i = 0 is the dip at the top
    // and i = 6 the tip at the bottom. At the default scale these lie at y = 4 and y = -13.6, and
    // i = 3 is the widest point, x = 12.8.
    const float dt = 2.0f * eng::Mathf::PI / kPoints;
    std::vector<eng::SplinePoint> pts;
    for (int i = 0; i < kPoints; ++i) {
        const float t = dt * static_cast<float>(i);
        const float s = std::sin(t), c = std::cos(t);
        const Vec3 p{16.0f * s * s * s, 13.0f * c - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t),
                     0.0f};
        const Vec3 d{48.0f * s * s * c,
                     -13.0f * s + 10.0f * std::sin(2 * t) + 6.0f * std::sin(3 * t) + 4.0f * std::sin(4 * t), 0.0f};
        eng::SplinePoint sp;
        const bool cusp = i == 0 || i == kPoints / 2;
        sp.kind = cusp ? eng::SplinePointKind::Corner : eng::SplinePointKind::Smooth;
        sp.position = p * scale;
        // A cubic Bezier follows a curve over a step dt when its handles are a third of dt times
        // the derivative. Handles are offsets from the point, so they take the scale but not the
        // position.
        sp.outTangent = d * (dt / 3.0f * scale);
        sp.inTangent = d * (-dt / 3.0f * scale);
        pts.push_back(sp);
    }
    // The derivative vanishes at the cusps; handles towards the neighbours keep
    // the samples from bunching into a spike there.
    for (int i : {0, kPoints / 2}) {
        eng::SplinePoint& c = pts[static_cast<size_t>(i)];
        // Adding kPoints - 1 before the remainder keeps the index from going negative: point 0 has
        // neighbours 11 and 1, point 6 has 5 and 7. The positions are already scaled, so the
        // handles need no scale of their own.
        const Vec3 prev = pts[static_cast<size_t>((i + kPoints - 1) % kPoints)].position;
        const Vec3 next = pts[static_cast<size_t>((i + 1) % kPoints)].position;
        c.inTangent = (prev - c.position) * 0.3f;
        c.outTangent = (next - c.position) * 0.3f;
    }
    return pts;
}

LoadingController* LoadingScreenFactory::Create(const Settings& s) {
    // The root and the stroke stay at the origin: the stroke's guide mesh is
    // built from world points in its own space. The picture is moved instead.
    eng::GameObject* root = eng::GameObject::Create("Loading");
    auto* loading = root->AddComponent<LoadingController>();

    auto* camera = eng::GameObject::Create("LoadingCamera", root)->AddComponent<eng::Camera>();
    camera->transform().localPosition = s.position;
    camera->orthographicSize = s.cameraSize;
    camera->depth = s.cameraDepth;
    // One bit for one layer: layer 8 gives the mask 256. Anything in the tree left on another
    // layer would not be drawn by this camera, so the mask and the SetLayer call below must use
    // the same number.
    camera->cullingMask = 1u << s.layer;
    camera->backgroundColor = s.paperColor;
    camera->isMain = false;

    eng::GameObject* splineObject = eng::GameObject::Create("Spline", root);
    auto* spline = splineObject->AddComponent<eng::Spline>();
    // An empty picture selects the heart here and its offset below. At the default scale the heart
    // spans about -13.6 to 9.5 in height, with its middle near -2, hence the lift of 2 units; a
    // supplied picture is not shifted and should be centred on its own origin.
    const std::vector<eng::SplinePoint> picture = s.picture.empty() ? Heart() : s.picture;
    spline->SetPoints(picture, s.closed);
    // The heart's middle on the view's.
    splineObject->transform.localPosition = s.position + (s.picture.empty() ? Vec3{0.0f, 2.0f, 0.0f} : Vec3{});
    // Off until LoadingController::Play switches it on.
    splineObject->SetActive(false);

    SubOutlineFactory::Settings stroke;
    stroke.lineWidth = s.lineWidth;
    // Guide sizes follow the line width: 0.9 gives dots of radius 0.225 and a padding of 1.62.
    stroke.guideDotRadius = s.lineWidth * 0.25f;
    stroke.guidePadding = s.lineWidth * 1.8f;
    stroke.lineColor = s.strokeColor;
    eng::GameObject* strokeObject = SubOutlineFactory::CreateTemplate(stroke).Instantiate(root);
    strokeObject->name = "Stroke";

    eng::GameObject* canvasObject = eng::GameObject::Create("Canvas", root);
    auto* canvas = canvasObject->AddComponent<eng::Canvas>();
    canvas->renderMode = eng::CanvasRenderMode::ScreenSpaceOverlay;
    canvas->scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080.0f, 1920.0f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = s.canvasSortingOrder;

    eng::GameObject* penObject = eng::GameObject::Create("Pen", canvasObject);
    auto* pen = penObject->AddComponent<eng::RectTransform>();
    auto* penImage = penObject->AddComponent<eng::Image>();
    const auto sprite = PencilFactory::LeaningSprite(-30.0f, s.strokeColor, 100.0f);
    penImage->SetSprite(sprite);
    penImage->raycastTarget = false;
    pen->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    // The sprite's own pivot is the point that lands on anchoredPosition, which the controller
    // sets to the stroke's head each frame.
    pen->pivot = sprite->pivot;
    const float aspect = sprite->rect.width / sprite->rect.height;
    const float longSide = s.penLength; // the leaning picture is taller than wide
    // Both anchors are the same point, so sizeDelta is the picture's full size. The width follows
    // from the sprite's proportions, which keeps the picture undistorted.
    pen->sizeDelta = {longSide * aspect, longSide};

    // Has to come after the last child is created, so that the stroke, canvas and pen are covered
    // too.
    SetLayer(*root, s.layer);

    loading->uiCamera = s.uiCamera;
    loading->loadingCamera = camera;
    loading->canvasRect = canvasObject->GetComponent<eng::RectTransform>();
    loading->penRect = pen;
    loading->spline = spline;
    loading->subOutline = strokeObject->GetComponent<SubOutline>();
    loading->color = s.strokeColor;
    // Switched off last, once every reference is set; IsLoading is false from here until Play.
    root->SetActive(false);
    return loading;
}
