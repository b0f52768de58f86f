/*
 * Steps a popup through its two-stage opening and its closing, and compares opacity and position
 * with values worked out from the easing curve. Opening fades the panel in while the content waits
 * 220 units below its place, then raises the content as the pen set fades in; closing fades the
 * panel alone. A close is refused until both stages are over, so a test that needs an open popup
 * first runs all 45 frames. The drawn pen is checked by sampling single pixels.
 */
#include "player/SkinPopup.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include <gtest/gtest.h>
#include <vector>

using eng::Vec2;

namespace {

// Frames of 1/64 s: the fade is 16 frames, the rise starts after 16 and, at
// 0.45 s, ends within the 29th frame after that (0.703 s in all).
constexpr float kDt = 1.0f / 64.0f;
constexpr int kFadeFrames = 16;
// 0.45 s * 64 = 28.8 frames, rounded up to 29, plus the 16 of the fade.
constexpr int kOpenFrames = 45;

class SkinPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Font::SetDefaultPath(SB_SOURCE_DIR "/content/fonts/DejaVuSans-Bold.ttf");
        eng::GameObject* canvas = eng::GameObject::Create("Canvas");
        canvas->AddComponent<eng::Canvas>();
        popup = SkinPopup::Create(*canvas);
        rect = popup->rect.Get();
        panel = popup->canvasGroup.Get();
        penSet = popup->penSetCanvasGroup.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers unchecked.
        ASSERT_TRUE(rect && panel && penSet);
        // Taken before any Show, which moves the content down; the expected positions are offsets
        // from it.
        start = rect->anchoredPosition;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }
    // The curve expected of both stages, for t from 0 to 1: 0.25 gives 0.4375, 0.5 gives 0.75 and
    // 0.75 gives 0.9375.
    static float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

    eng::Engine engine;
    SkinPopup* popup = nullptr;
    eng::RectTransform* rect = nullptr;
    eng::CanvasGroup* panel = nullptr;
    eng::CanvasGroup* penSet = nullptr;
    Vec2 start{};
};

TEST_F(SkinPopupTest, PanelFadesFirstWhileTheContentWaitsBelow) {
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
    popup->Show();
    EXPECT_TRUE(popup->gameObject().ActiveSelf());
    EXPECT_EQ(popup->HiddenAnchoredPosition(), start + Vec2(0.0f, -220.0f));
    struct Sample {
        int frame;
        float panelAlpha;
    };
    // The panel's fade uses the default out-quad ease.
    const Sample samples[] = {{0, 0.0f}, {4, OutQuad(0.25f)}, {8, 0.75f}, {12, OutQuad(0.75f)}, {16, 1.0f}};
    int at = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.frame);
        // Samples hold frame numbers counted from Show, so only the difference to the last one is
        // run.
        Frames(s.frame - at);
        at = s.frame;
        EXPECT_NEAR(panel->alpha, s.panelAlpha, 1e-5f);
        // This holds at frame 16 too: the panel is then opaque, but the rise begins only with the
        // next frame.
        EXPECT_EQ(rect->anchoredPosition, start + Vec2(0.0f, -220.0f));
        EXPECT_FLOAT_EQ(penSet->alpha, 0.0f);
        EXPECT_FALSE(popup->CanClose());
    }
}

TEST_F(SkinPopupTest, ContentRisesWithOutQuadAndPenSetFadesAlong) {
    popup->Show();
    Frames(kFadeFrames);
    for (const int k : {7, 14, 21, 28}) {
        SCOPED_TRACE(k);
        Frames(7);
        // k counts frames since the rise began. At k = 28, t = 0.4375 / 0.45 = 0.972, just short
        // of the end, so closing is still refused; the single frame after the loop finishes it.
        const float t = static_cast<float>(k) * kDt / 0.45f;
        EXPECT_NEAR(rect->anchoredPosition.y, start.y - 220.0f + 220.0f * OutQuad(t), 1e-3f);
        EXPECT_FLOAT_EQ(rect->anchoredPosition.x, start.x);
        EXPECT_NEAR(penSet->alpha, OutQuad(t), 1e-5f);
        EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
        EXPECT_FALSE(popup->CanClose());
    }
    Frames(1);
    EXPECT_TRUE(popup->CanClose());
    EXPECT_EQ(rect->anchoredPosition, start);
    EXPECT_FLOAT_EQ(penSet->alpha, 1.0f);
}

TEST_F(SkinPopupTest, CloseWithinTheOpeningIsIgnored) {
    popup->Show();
    for (const int frame : {1, kFadeFrames, kFadeFrames + 10, kOpenFrames - 1}) {
        SCOPED_TRACE(frame);
        // Each pass shows the popup anew, so that frame counts from this call.
        popup->Show();
        Frames(frame);
        popup->Close();
        // 20 frames outlast the 16 of a fade-out, so a close that had been accepted would have
        // hidden the popup by now.
        Frames(kFadeFrames + 4);
        EXPECT_TRUE(popup->gameObject().ActiveSelf());
    }
}

TEST_F(SkinPopupTest, CloseFadesThePanelOutAndLeavesTheContentInPlace) {
    popup->Show();
    Frames(kOpenFrames - 1);
    // Refused one frame before the end; the opening must still finish on time with the next frame.
    popup->Close();
    EXPECT_FALSE(popup->CanClose());
    Frames(1);
    ASSERT_TRUE(popup->CanClose());

    popup->Close();
    EXPECT_FALSE(popup->CanClose());
    EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
    Frames(kFadeFrames / 2);
    EXPECT_NEAR(panel->alpha, 0.25f, 1e-5f);
    EXPECT_EQ(rect->anchoredPosition, start) << "closing does not move the content";
    Frames(kFadeFrames / 2);
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
    EXPECT_EQ(rect->anchoredPosition, start);

    popup->Show();
    EXPECT_EQ(rect->anchoredPosition, start + Vec2(0.0f, -220.0f)) << "the next opening starts below again";
    EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
    EXPECT_FLOAT_EQ(penSet->alpha, 0.0f);
}

TEST_F(SkinPopupTest, TheCloseButtonClosesAnOpenPopup) {
    std::vector<eng::Button*> buttons;
    // The popup is still hidden here, so the search is told to include inactive objects.
    popup->gameObject().GetComponentsInChildren(buttons, true);
    ASSERT_EQ(buttons.size(), 1u);
    popup->Show();
    Frames(kOpenFrames);
    buttons[0]->Press();
    Frames(kFadeFrames);
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
}

TEST_F(SkinPopupTest, PenPicturesShowAPencilPointingUp) {
    std::vector<eng::Image*> images;
    penSet->gameObject().GetComponentsInChildren(images, true);
    EXPECT_GE(images.size(), 3u) << "a row of pens";
    const eng::Color body{0.3f, 0.6f, 0.9f, 1.0f};
    const auto pen = SkinPopup::DrawPen(body, 48, 200);
    ASSERT_EQ(pen->Width(), 48);
    ASSERT_EQ(pen->Height(), 200);
    // Opaque across the body's centre line, clear beside the point and at the corners.
    EXPECT_FLOAT_EQ(pen->GetPixel(24, 100).a, 1.0f);
    // Rows count upwards, so 199 is the top one. At y = 190 the pen has narrowed so far that x = 4
    // lies outside it, while x = 24, the middle of 48, stays on the point.
    EXPECT_FLOAT_EQ(pen->GetPixel(0, 199).a, 0.0f);
    EXPECT_FLOAT_EQ(pen->GetPixel(4, 190).a, 0.0f);
    EXPECT_GT(pen->GetPixel(24, 196).a, 0.0f) << "the point reaches the top";
    const eng::Color lead = pen->GetPixel(24, 192);
    EXPECT_NEAR(lead.b, body.b, 0.02f) << "the lead has the pen's colour";
    EXPECT_NEAR(lead.r, body.r, 0.02f);
}

} // namespace
