/*
 * Builds a working colour picker in a scene and drives it by assignment, by setting its parts
 * directly and by simulated touches. Moving the hue slider makes the picker recolour the square
 * and then report; moving the square reports the colour made from both values. The fixture wires
 * the parts without running a frame, so a test can still change sizes or callbacks before
 * harness.Step() starts the components. Each touch action is followed by a Step, and reports
 * collects what arrives through OnColorChanged.
 */
#include "engine/harness/EngineHarness.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "widgets/ColorPicker.h"
#include "widgets/HChannelSlider.h"
#include "widgets/SVChannelPicker.h"
#include <gtest/gtest.h>
#include <vector>

using eng::Color;
using eng::GameObject;
using eng::Vec2;

namespace {

// A 720x1280 screen at one pixel per canvas unit. The slider is 400x40 with
// its centre at screen (360, 340); the square is 300x300 centred at (360, 840).
class ColorPickerTest : public ::testing::Test {
protected:
    // The canvas centre is screen (360, 640), so the offsets +200 and -300 give 840 and 340. The
    // half sizes turn a fraction into a handle position: fraction * 2 * half - half.
    static constexpr Vec2 kSquareCentre{360.0f, 840.0f};
    static constexpr float kSliderHalf = 200.0f;
    static constexpr float kSquareHalf = 150.0f;
    // Not zero, so a slider handle whose y was reset instead of kept would fail the tests.
    static constexpr float kHandleY = 12.0f;

    void SetUp() override {
        harness.GetEngine().GetSystem<eng::EventSystem>();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<eng::Canvas>();

        GameObject* sliderObject = GameObject::Create("Hue", canvas);
        auto* sliderRect = Rect(*sliderObject, {0.0f, -300.0f}, {2 * kSliderHalf, 40.0f});
        sliderObject->AddComponent<eng::Image>();
        slider = sliderObject->AddComponent<HChannelSlider>();
        slider->rect = sliderRect;
        slider->pointerRect = Handle(*sliderObject, {0.0f, kHandleY});

        GameObject* squareObject = GameObject::Create("SV", canvas);
        auto* squareRect = Rect(*squareObject, {0.0f, 200.0f}, {2 * kSquareHalf, 2 * kSquareHalf});
        // The square's image member is not assigned here: start-up fills it with the Image on the
        // same object, so that component has to exist by then.
        squareImage = squareObject->AddComponent<eng::Image>();
        square = squareObject->AddComponent<SVChannelPicker>();
        square->rect = squareRect;
        square->pointerRect = Handle(*squareObject, {});

        picker = GameObject::Create("Picker", canvas)->AddComponent<ColorPicker>();
        picker->hChannel = slider;
        picker->svChannel = square;
        picker->OnColorChanged = [this](Color c) { reports.push_back(c); };
    }

    static eng::RectTransform* Rect(GameObject& go, Vec2 position, Vec2 size) {
        auto* rt = go.AddComponent<eng::RectTransform>();
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }
    static eng::RectTransform* Handle(GameObject& parent, Vec2 position) {
        GameObject* go = GameObject::Create("Handle", &parent);
        auto* rt = Rect(*go, position, {20.0f, 50.0f});
        // With raycasts off, a touch that lands on the handle goes to the part beneath it.
        go->AddComponent<eng::Image>()->raycastTarget = false;
        return rt;
    }
    Vec2 SliderHandle() const { return slider->pointerRect->anchoredPosition; }
    Vec2 SquareHandle() const { return square->pointerRect->anchoredPosition; }

    eng::EngineHarness harness;
    HChannelSlider* slider = nullptr;
    SVChannelPicker* square = nullptr;
    eng::Image* squareImage = nullptr;
    ColorPicker* picker = nullptr;
    std::vector<Color> reports;
};

void ExpectColor(Color actual, Color expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST_F(ColorPickerTest, StartWiresThePartsOnceAndReportsNothing) {
    bool staleCalled = false;
    slider->OnValueChanged = [&] { staleCalled = true; };
    // The first frame starts the picker, which installs its own handler over the one the slider
    // held.
    harness.Step();
    EXPECT_TRUE(picker->isInitialized);
    EXPECT_EQ(slider->haflSizeDelta, Vec2(kSliderHalf, 20.0f));
    EXPECT_FLOAT_EQ(slider->pointerAnchorPosY, kHandleY);
    EXPECT_EQ(square->haflSizeDelta, Vec2(kSquareHalf, kSquareHalf));
    EXPECT_EQ(square->image.Get(), squareImage);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(picker->Color(), Color(0, 0, 0, 0)) << "as constructed until a touch or an assignment";

    slider->SetNormalizedValue(0.5f);
    EXPECT_FALSE(staleCalled) << "the picker's hue handler replaced the old callback";
    ASSERT_EQ(reports.size(), 1u);

    // A second call changes nothing: the parts keep their sizes from the first.
    slider->rect->sizeDelta = {10.0f, 10.0f};
    // The slider is now 10 by 10, so measuring again would give (5, 5); the kept (200, 20) shows
    // that sizes are read once.
    picker->EnsureInitialized();
    EXPECT_EQ(slider->haflSizeDelta, Vec2(kSliderHalf, 20.0f));
}

struct AssignCase {
    const char* what;
    Color value;
    float hue;       // slider value
    Vec2 sv;         // square value
    Color reported;  // the one report and what Color reads back
    Color hueCorner; // the square's hue corner afterwards
    float handleX;   // slider handle
};

// The colour passes through HSV, which has no alpha, so the report has alpha 1. Steel blue traced
// through: hue 210, slider handle at 400 * 210 / 360 - 200 = 33.3, square handle at (300 * 2 / 3 -
// 150, 300 * 0.6 - 150) = (50, 30).
TEST_F(ColorPickerTest, AssigningAColourMovesBothHandlesAndReportsOnce) {
    // 0.5 * 255 = 127.5 is cut to 127, so assigning 0.5 reads back as about 0.498.
    const float grey = 127.0f / 255.0f;
    const AssignCase cases[] = {
        {"blue at half alpha",
         {0, 0, 1, 0.5f},
         240.0f / 360.0f,
         {1, 1},
         {0, 0, 1, 1},
         {0, 0, 1, 1},
         2 * kSliderHalf * 240.0f / 360.0f - kSliderHalf},
        {"grey: hue 0, slider at its left end",
         {0.5f, 0.5f, 0.5f, 1},
         0.0f,
         {0, grey},
         {grey, grey, grey, 1},
         {1, 0, 0, 1},
         -kSliderHalf},
        {"red", {1, 0, 0, 1}, 0.0f, {1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, -kSliderHalf},
        {"black", {0, 0, 0, 1}, 0.0f, {0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, -kSliderHalf},
        {"steel blue",
         {0.2f, 0.4f, 0.6f, 1},
         210.0f / 360.0f,
         {102.0f / 153.0f, 0.6f},
         {0.2f, 0.4f, 0.6f, 1},
         {0, 0.5f, 1, 1},
         2 * kSliderHalf * 210.0f / 360.0f - kSliderHalf},
    };
    harness.Step();
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        picker->SetColor(c.value);
        EXPECT_FLOAT_EQ(slider->normalizedValue(), c.hue);
        EXPECT_NEAR(square->normalizedValue().x, c.sv.x, 1e-6f);
        EXPECT_NEAR(square->normalizedValue().y, c.sv.y, 1e-6f);
        // A report sent before both parts were set would mix the new hue with the old saturation
        // and value.
        ASSERT_EQ(reports.size(), 1u) << "the hue change alone reports nothing";
        ExpectColor(reports[0], c.reported, 2e-6f);
        EXPECT_EQ(picker->Color(), reports[0]);
        ExpectColor(square->m_bottomLeftColor, c.hueCorner, 1e-6f);
        EXPECT_NEAR(SliderHandle().x, c.handleX, 1e-3f);
        EXPECT_FLOAT_EQ(SliderHandle().y, kHandleY);
        EXPECT_NEAR(SquareHandle().x, c.sv.x * 2 * kSquareHalf - kSquareHalf, 1e-3f);
        EXPECT_NEAR(SquareHandle().y, c.sv.y * 2 * kSquareHalf - kSquareHalf, 1e-3f);
    }
    // Blue exactly: the single-precision hue of 240/360 times 360 lands on 240.
    picker->SetColor({0, 0, 1, 0.5f});
    EXPECT_EQ(picker->Color(), Color(0, 0, 1, 1));
}

TEST_F(ColorPickerTest, AssigningBeforeTheFirstFrameStillReports) {
    // No frame has run yet, so the assignment itself must initialise the parts; with a half size
    // of zero the handle would sit at 0 instead of 150. The Step that follows must not report a
    // second time.
    picker->SetColor({0, 1, 0, 1});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Color(0, 1, 0, 1));
    EXPECT_NEAR(SquareHandle().x, kSquareHalf, 1e-4f) << "the square knew its size";
    harness.Step();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ColorPickerTest, HueValuesAreStoredUnclampedButTheHandleStaysOnTheSlider) {
    harness.Step();
    struct Case {
        float value;
        float handleX;
        Color hueCorner;
    };
    const Case cases[] = {
        {1.5f, kSliderHalf, {1, 0, 1, 1}},   // hue 540: the last branch of the conversion
        {-0.5f, -kSliderHalf, {1, 0, 1, 1}}, // hue -180: sector -3, also the last branch
        {1.0f, kSliderHalf, {1, 0, 0, 1}},   // hue 360 converts as 0
        {0.25f, -kSliderHalf / 2, {0.5f, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        slider->SetNormalizedValue(c.value);
        // A value of 1.5 would put the handle at 1.5 * 400 - 200 = 400, which is limited to 200,
        // while the stored value stays 1.5 and reaches the conversion as hue 540.
        EXPECT_FLOAT_EQ(slider->normalizedValue(), c.value);
        EXPECT_FLOAT_EQ(SliderHandle().x, c.handleX);
        EXPECT_FLOAT_EQ(SliderHandle().y, kHandleY);
        ExpectColor(square->m_bottomLeftColor, c.hueCorner);
    }
    // The axes are limited separately: 2 * 300 - 150 = 450 becomes 150, and -1 * 300 - 150 = -450
    // becomes -150.
    square->SetNormalizedValue({2.0f, -1.0f});
    EXPECT_EQ(square->normalizedValue(), Vec2(2.0f, -1.0f));
    EXPECT_EQ(SquareHandle(), Vec2(kSquareHalf, -kSquareHalf));
}

// value and handleX describe the end of the gesture. The square's test applies them to both axes,
// which works because its gestures end at the centre or at two opposite corners.
struct TouchCase {
    const char* what;
    Vec2 down;   // on the slider
    Vec2 dragTo; // anywhere
    float value;
    float handleX;
};

// A position becomes (x - 160) / 400, limited to 0..1: x = 260 gives 0.25 and x = 460 gives 0.75.
// The drags also leave the slider vertically, which must not matter.
TEST_F(ColorPickerTest, SliderTouchesClampToItsEnds) {
    const TouchCase cases[] = {
        {"press at a quarter", {260, 340}, {260, 340}, 0.25f, -100.0f},
        {"drag left of the slider", {300, 340}, {20, 300}, 0.0f, -kSliderHalf},
        {"drag right of the slider", {300, 340}, {700, 500}, 1.0f, kSliderHalf},
        {"drag back inside", {200, 340}, {460, 100}, 0.75f, 100.0f},
    };
    harness.Step();
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        harness.TouchDown(0, c.down);
        // Press, move and release get a frame each, so the press can be checked before the drag.
        harness.Step();
        EXPECT_FALSE(reports.empty()) << "a press reports at once";
        harness.TouchMove(0, c.dragTo);
        harness.Step();
        harness.TouchUp(0);
        harness.Step();
        EXPECT_FLOAT_EQ(slider->normalizedValue(), c.value);
        EXPECT_FLOAT_EQ(SliderHandle().x, c.handleX);
        EXPECT_FLOAT_EQ(SliderHandle().y, kHandleY);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), picker->Color());
    }
}

TEST_F(ColorPickerTest, SquareTouchesSetSaturationAndValueWithinTheSquare) {
    const TouchCase cases[] = {
        // x is checked through the saturation; value follows y below.
        {"press at the centre", kSquareCentre, kSquareCentre, 0.5f, 0.0f},
        {"drag past the upper-right corner", kSquareCentre, {700, 1200}, 1.0f, kSquareHalf},
        {"drag past the lower-left corner", kSquareCentre, {0, 0}, 0.0f, -kSquareHalf},
    };
    harness.Step();
    // Fixes the hue so that the expected colours depend on the square alone; at s = v = 0.5 the
    // report is (0.5, 0.25, 0.25).
    slider->SetNormalizedValue(0.0f); // red hue
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        harness.TouchDown(0, c.down);
        harness.Step();
        harness.TouchMove(0, c.dragTo);
        harness.Step();
        harness.TouchUp(0);
        harness.Step();
        EXPECT_EQ(square->normalizedValue(), Vec2(c.value, c.value));
        EXPECT_EQ(SquareHandle(), Vec2(c.handleX, c.handleX));
        ASSERT_FALSE(reports.empty());
        // Red hue at saturation s and value v is (v, v(1 - s), v(1 - s)).
        ExpectColor(reports.back(), {c.value, c.value * (1 - c.value), c.value * (1 - c.value), 1});
    }
}

TEST_F(ColorPickerTest, AZeroSizedPartGivesZeroWhereverTouched) {
    // Sizes are read once at start-up, so they have to be changed before the first Step.
    slider->rect->sizeDelta = {0.0f, 40.0f};
    square->rect->sizeDelta = {0.0f, 0.0f};
    harness.Step();
    eng::PointerEventData data;
    data.position = {600.0f, 1000.0f};
    // The handlers are called directly because a part without area cannot be hit by a touch.
    // Dividing by a zero size would give an infinity or NaN, so this case needs its own result of
    // 0.
    slider->OnPointerDown(data);
    square->OnDrag(data);
    EXPECT_EQ(slider->normalizedValue(), 0.0f);
    EXPECT_EQ(square->normalizedValue(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(SliderHandle(), Vec2(0.0f, kHandleY));
    EXPECT_EQ(SquareHandle(), Vec2(0.0f, 0.0f));
}

TEST_F(ColorPickerTest, HueDragRecoloursTheSquareBeforeReporting) {
    harness.Step();
    // At full saturation and value the report is the pure hue; at value 0 it would be black
    // whatever the hue.
    square->SetNormalizedValue({1.0f, 1.0f});
    const int rebuilt = squareImage->RebuildCount();
    std::vector<Color> cornersSeen;
    reports.clear();
    // Replaces the fixture's callback, so it has to fill reports itself. It samples the square
    // during the call, when a corner not yet updated would still show the old hue.
    picker->OnColorChanged = [&](Color c) {
        reports.push_back(c);
        cornersSeen.push_back(square->m_bottomLeftColor);
    };
    // The slider starts at x = 160, so the touch is at 133.3 / 400 = 1/3 of its width, and a third
    // of 360 is 120.
    harness.TouchDown(0, {160.0f + 400.0f / 3.0f, 340.0f}); // hue 120
    harness.Step();
    ASSERT_EQ(reports.size(), 1u);
    ExpectColor(reports[0], {0, 1, 0, 1}, 1e-5f);
    ExpectColor(cornersSeen[0], {0, 1, 0, 1}, 1e-5f);
    EXPECT_GT(squareImage->RebuildCount(), rebuilt) << "the new hue corner reached the mesh";
}

} // namespace
