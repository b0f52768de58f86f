/*
 * Builds a popup panel in code, animates it in and out, and paints the pencil pictures it shows.
 * Create leaves the object inactive. Show activates it, restarts the tweens and clears canClose;
 * the end of the rise sets canClose again, and Close needs it before it fades the panel and
 * deactivates the object. The tween handles are members so that a later call can stop what an
 * earlier one left running. Callbacks hold an eng::Ref and test it, since the popup may be gone
 * when they run.
 */
#include "player/SkinPopup.h"
#include "engine/ui/UiBuilder.h"
#include "engine/core/Mathf.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITween.h"
#include "player/PanelButton.h"
#include <algorithm>
#include <cmath>

using eng::Color;
using eng::GameObject;
using eng::ui::Place;

void SkinPopup::Awake() { Capture(); }

void SkinPopup::Capture() {
    // Fields filled after the component woke are picked up by the first Show.
    slide.Capture(rect.Get());
}

void SkinPopup::KillTweens() {
    fadeTween.Kill(false);
    riseTween.Kill(false);
    penSetTween.Kill(false);
}

void SkinPopup::Show() {
    // A fade-out from Close may still be running. Left alive, its completion would deactivate the
    // object that is activated here.
    KillTweens();
    gameObject().SetActive(true);
    Capture();
    // Close stays locked until the rise completes, 0.25 + 0.45 = 0.70 seconds after this call.
    canClose = false;
    if (canvasGroup) {
        canvasGroup->alpha = 0.0f;
        // Create and Close both leave this false, so each showing has to turn it on again.
        canvasGroup->blocksRaycasts = true;
        fadeTween = eng::UITween::Fade(*canvasGroup, 1.0f, kFadeDuration);
    }
    if (rect) {
        riseTween = slide.In(*rect, kRiseDuration)
                        .SetDelay(kRiseDelay)
                        .SetEase(eng::Ease::OutQuad)
                        .OnComplete([self = eng::Ref(this)] {
                            if (self) self->canClose = true;
                        });
    } else {
        // Without a rect there is no rise whose completion could unlock Close, so it is unlocked
        // at once.
        canClose = true;
    }
    if (penSetCanvasGroup) {
        penSetCanvasGroup->alpha = 0.0f;
        // Same delay and duration as the rise, so the pens reach full alpha as the box arrives.
        penSetTween = eng::UITween::Fade(*penSetCanvasGroup, 1.0f, kRiseDuration).SetDelay(kRiseDelay);
    }
}

void SkinPopup::Close() {
    if (!canClose) return;
    // Cleared at once, so a second press during the fade-out is refused and cannot restart it.
    canClose = false;
    // When rect is null canClose is set at once, so the fade-in can still be running here, and
    // both fades would drive the same alpha.
    fadeTween.Kill(false);
    if (canvasGroup) {
        canvasGroup->alpha = 1.0f;
        // Touches reach the screen behind while the panel fades out.
        canvasGroup->blocksRaycasts = false;
        // The object is deactivated only when the fade ends, because an inactive panel would
        // vanish without one.
        fadeTween = eng::UITween::Fade(*canvasGroup, 0.0f, kFadeDuration).OnComplete([self = eng::Ref(this)] {
            if (self) self->gameObject().SetActive(false);
        });
    } else {
        gameObject().SetActive(false);
    }
}

// ---------------------------------------------------------------------------
// The popup as the screen shows it.

namespace {

// Coverage of a pixel centred at x by a span of half width w around c.
float Cover(float x, float c, float w) { return eng::Mathf::Clamp01(w - std::fabs(x - c) + 0.5f); }

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

} // namespace

// Works row by row: the height picks the base colour and the pencil's half width there, then each
// pixel's distance from the centre line gives its alpha and shading. Row 0 is the eraser end.
std::shared_ptr<eng::Texture2D> SkinPopup::DrawPen(Color body, int width, int height) {
    auto texture = std::make_shared<eng::Texture2D>(width, height);
    texture->Fill(Color::Clear());
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // One pixel is left free on each side of the body.
    const float cx = w * 0.5f, half = w * 0.5f - 1.0f;
    const Color eraser{0.96f, 0.62f, 0.66f, 1.0f};
    const Color band{0.72f, 0.73f, 0.76f, 1.0f};
    const Color wood{0.96f, 0.83f, 0.62f, 1.0f};
    // Bottom to top: eraser, metal band, painted body, sharpened wood, coloured lead.
    const float bandAt = h * 0.10f, bodyAt = h * 0.16f, woodAt = h * 0.74f, leadAt = h * 0.90f;
    // For a height of 220 the zones change at 22, 35.2, 162.8 and 198.
    for (int y = 0; y < height; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        float spanHalf = half;
        Color base = body;
        if (py < bandAt) {
            base = eraser;
            // Tapers the eraser's end. At height 220 the lowest row loses 6.6 - 0.5 = 6.1 of its
            // half width, and rows above 6.6 lose nothing.
            spanHalf = half - std::max(0.0f, (h * 0.03f - py));
        } else if (py < bodyAt) {
            base = band;
        } else if (py >= woodAt) {
            // The cone narrows from the body's width to a point at the top.
            spanHalf = half * (h - py) / (h - woodAt);
            // At 48 x 220 the top row has a half width of 23 * 0.5 / 57.2, about 0.2, so its two
            // middle pixels remain as a faint tip.
            base = py < leadAt ? wood : body;
        }
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            // For a width of 48, cx is 24 and half is 23: on the body the pixel at 0.5 gets 23 -
            // 23.5 + 0.5 = 0 and is skipped, while the one at 1.5 gets 1.
            const float coverage = Cover(px, cx, spanHalf);
            if (coverage <= 0.0f) continue;
            // A soft highlight left of the centre line, shade at the right edge.
            const float across = (px - cx) / std::max(half, 1.0f);
            Color c = base;
            if (across < -0.1f && across > -0.55f) c = Mix(c, Color::White(), 0.25f);
            else if (across > 0.45f) c = Mix(c, Color::Black(), 0.15f);
            texture->SetPixel(x, y, c.WithAlpha(coverage));
        }
    }
    texture->Apply();
    return texture;
}

namespace {

constexpr Color kBackdrop{0.08f, 0.07f, 0.10f, 0.55f};
constexpr Color kBox{0.99f, 0.97f, 0.93f, 1.0f};
constexpr Color kInk{0.23f, 0.20f, 0.27f, 1.0f};
constexpr Color kClose{0.93f, 0.45f, 0.40f, 1.0f};

} // namespace

// The root carries the backdrop and the group that fades everything; the box below it holds the
// title, pens and button. The root is made inactive before it gets its components and stays so
// until Show.
SkinPopup* SkinPopup::Create(GameObject& canvas, std::shared_ptr<eng::AudioClip> clickClip) {
    GameObject* root = GameObject::Create("PenSetPopup", &canvas);
    root->SetActive(false);
    root->AddComponent<eng::RectTransform>()->Stretch();
    auto* group = root->AddComponent<eng::CanvasGroup>();
    group->blocksRaycasts = false; // until shown
    root->AddComponent<eng::Image>()->SetColor(kBackdrop);

    GameObject* box = GameObject::Create("Box", root);
    // Its lower edge clear of the banner strip along the bottom of the screen.
    eng::RectTransform* boxRect = Place(*box, {0.5f, 0.0f}, {0.0f, 480.0f}, {640.0f, 560.0f});
    box->AddComponent<eng::Image>()->SetColor(kBox);
    eng::ui::AddLabel(*box, "Title", "Pen Set", {0.5f, 1.0f}, {0.0f, -60.0f}, {500.0f, 70.0f}, 48.0f,
                      eng::TextAnchor::MiddleCenter, kInk);

    GameObject* penSet = GameObject::Create("PenSet", box);
    Place(*penSet, {0.5f, 0.5f}, {0.0f, 30.0f}, {560.0f, 240.0f});
    // A group of its own lets Show fade the pens later than the panel around them.
    auto* penGroup = penSet->AddComponent<eng::CanvasGroup>();
    const Color bodies[] = {
        {0.91f, 0.33f, 0.31f, 1.0f}, {0.98f, 0.67f, 0.22f, 1.0f}, {0.98f, 0.85f, 0.30f, 1.0f},
        {0.40f, 0.75f, 0.44f, 1.0f}, {0.30f, 0.58f, 0.90f, 1.0f}, {0.60f, 0.42f, 0.82f, 1.0f},
    };
    const int count = static_cast<int>(std::size(bodies));
    const float spacing = 88.0f;
    for (int i = 0; i < count; ++i) {
        GameObject* pen = GameObject::Create("Pen", penSet);
        // Centres the row on the parent: six pens give x = -220, -132, -44, 44, 132 and 220, which
        // with 48 wide pens spans 488 of the 560 units.
        const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * spacing;
        Place(*pen, {0.5f, 0.5f}, {x, 0.0f}, {48.0f, 220.0f});
        auto* image = pen->AddComponent<eng::Image>();
        image->SetSprite(eng::Sprite::FromTexture(DrawPen(bodies[i], 48, 220)));
        image->SetPreserveAspect(true);
    }

    auto* self = root->AddComponent<SkinPopup>();
    self->canvasGroup = group;
    self->penSetCanvasGroup = penGroup;
    // The box slides, not the root, so the backdrop keeps covering the screen during the rise.
    self->rect = boxRect;

    eng::Button* close = PanelButton::Add(*box, "Close", "OK", {0.5f, 0.0f}, {0.0f, 90.0f}, {280.0f, kMinControlSize},
                                          kClose, 44.0f, clickClip);
    const eng::Ref<SkinPopup> popup(self);
    close->onClick.AddListener([popup] {
        if (popup) popup->Close();
    });
    return self;
}
