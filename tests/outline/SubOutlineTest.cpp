/*
 * Checks a single stroke: what Initialize builds from its points, how drawing, forcing and
 * resetting change its reveal and end dots, and which draws reach the render backend. Progress is
 * drawn length divided by total length, written to a material copy that belongs to the stroke, so
 * strokes of one template do not disturb each other. A fully drawn stroke can switch to a shared
 * material, which lets strokes that look alike be drawn together. State is read from the stroke
 * and its material in the first tests and from recorded render commands in the later ones.
 */
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "outline/DotLineGenerator.h"
#include "StrokeFixture.h"
#include <limits>
#include <string>

using eng::Vec2;
using eng::Vec3;

namespace {

const std::vector<Vec2> kElbow = {{0, 0}, {30, 0}, {30, 40}};
// The first point is repeated at the end, so the four sides of 10 give a length of 40.
const std::vector<Vec2> kSquareLoop = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

using SubOutlineTest = StrokeFixture;

TEST_F(SubOutlineTest, InitializeBuildsLineGuideAndMeasures) {
    SubOutline& s = MakeStroke(kElbow);
    EXPECT_FLOAT_EQ(s.TotalLength(), 70.0f);
    EXPECT_EQ(s.Center(), Vec2(15, 20));
    EXPECT_EQ(s.Size(), Vec2(30, 40));

    auto* line = s.gameObject().GetComponent<eng::LineRenderer>();
    EXPECT_EQ(line->Positions(), (std::vector<Vec3>{{0, 0, 0}, {30, 0, 0}, {30, 40, 0}}));
    EXPECT_FALSE(line->Loop());
    EXPECT_EQ(line->StartWidth(), s.radius);
    EXPECT_EQ(line->EndWidth(), s.radius);
    // The stroke writes its own copy; the template's material stays untouched.
    EXPECT_TRUE(line->HasOwnMaterial());
    EXPECT_EQ(line->GetSharedMaterial(), s.OwnMaterial());
    EXPECT_NE(s.OwnMaterial(), lineMaterial);
    EXPECT_EQ(Reveal(s), 0.0f);

    // Guide: floor(70 / 8) + 1 = 9 dots, 70 / 9 apart, the last on the end point.
    eng::GameObject* guide = s.gameObject().GetChild(0);
    const eng::Mesh& dots = *guide->GetComponent<eng::MeshFilter>()->mesh;
    ASSERT_EQ(dots.VertexCount(), 36u);
    const float step = 70.0f / 9.0f;
    // Each dot is a quad of four vertices. Vertices 4k and 4k + 3 are opposite corners, so their
    // midpoint is the centre of dot k.
    auto centre = [&](size_t k) { return (dots.Vertices()[4 * k] + dots.Vertices()[4 * k + 3]) / 2.0f; };
    EXPECT_NEAR(centre(0).x, step, 1e-4f);
    EXPECT_NEAR(centre(3).x, 30.0f, 1e-4f); // 4 × 7.78 = 31.1: just round the corner
    EXPECT_NEAR(centre(3).y, 4 * step - 30.0f, 1e-4f);
    EXPECT_NEAR(centre(8).x, 30.0f, 1e-4f);
    EXPECT_NEAR(centre(8).y, 40.0f, 1e-4f);

    // The end dots are already placed on the stroke's ends but stay hidden until drawing begins.
    EXPECT_EQ(At(s.startDot), Vec2(0, 0));
    EXPECT_EQ(At(s.endDot), Vec2(30, 40));
    EXPECT_FALSE(Shown(s.startDot));
    EXPECT_FALSE(Shown(s.endDot));
    EXPECT_FALSE(s.IsCompleted());
    EXPECT_EQ(s.GetCurrentDrawPosition(), Vec2(0, 0));
}

enum class Op { Draw, Force, Reset };

// One operation and the state expected after it. The reveal may exceed 1, because the drawn length
// keeps the overshoot while the head stops on the end point; multiplied by the total it also gives
// the expected drawn length.
struct Action {
    Op op;
    float distance;
    float reveal; // drawn length / total length
    Vec2 head;
    bool startShown, headShown, completed;
};

struct StrokeCase {
    const char* name;
    std::vector<Vec2> points;
    bool loop;
    std::vector<Action> actions;
};

// Drawing 35 on the elbow uses 30 on the first side and 5 on the second, so the head is at (30,
// 5). Forcing sets the drawn length to the total plus 0.01, while 69 + 2 keeps its real sum of 71.
// The dots are switched on by a draw that leaves the stroke unfinished, so a first draw of 80
// completes it with both still hidden. On the closed square 25 + 16 = 41 passes 40 and hides the
// start dot, which would lie under the head dot; forcing shows both.
TEST_F(SubOutlineTest, DrawingRevealsTheLineAndMovesTheDots) {
    const float total = 70.0f;
    const StrokeCase cases[] = {
        {"half, then forced complete",
         kElbow,
         false,
         {{Op::Draw, 35, 0.5f, {30, 5}, true, true, false},
          {Op::Force, 0, 70.01f / total, {30, 40}, true, true, true}}},
        {"reset in the middle of a pass",
         kElbow,
         false,
         {{Op::Draw, 20, 20 / total, {20, 0}, true, true, false},
          {Op::Reset, 0, 0, {20, 0}, false, false, false}, // the head dot stays until the next draw
          {Op::Draw, 10, 10 / total, {10, 0}, true, true, false}}},
        {"an open stroke keeps both dots once complete",
         kElbow,
         false,
         {{Op::Draw, 69, 69 / total, {30, 39}, true, true, false},
          {Op::Draw, 2, 71 / total, {30, 40}, true, true, true}}},
        {"drawing after completion raises only the reveal",
         kElbow,
         false,
         {{Op::Draw, 80, 80 / total, {30, 40}, false, false, true},
          {Op::Draw, 5, 85 / total, {30, 40}, false, false, true}}},
        {"a closed stroke hides its start dot on completion",
         kSquareLoop,
         true,
         {{Op::Draw, 25, 25 / 40.0f, {5, 10}, true, true, false},
          {Op::Draw, 16, 41 / 40.0f, {0, 0}, false, true, true}}},
        {"a forced closed stroke shows both dots",
         kSquareLoop,
         true,
         {{Op::Draw, 5, 5 / 40.0f, {5, 0}, true, true, false},
          {Op::Force, 0, 40.01f / 40.0f, {0, 0}, true, true, true},
          {Op::Reset, 0, 0, {0, 0}, false, false, false}}},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SubOutline& s = MakeStroke(c.points, c.loop);
        for (size_t i = 0; i < c.actions.size(); ++i) {
            SCOPED_TRACE(i);
            const Action& a = c.actions[i];
            if (a.op == Op::Draw) s.Draw(a.distance);
            else if (a.op == Op::Force) s.ForceCompleted();
            else s.ResetState();
            EXPECT_NEAR(Reveal(s), a.reveal, 1e-5f);
            EXPECT_NEAR(s.GetDrawLength(), a.reveal * s.TotalLength(), 1e-3f);
            EXPECT_NEAR(At(s.endDot).x, a.head.x, 1e-4f);
            EXPECT_NEAR(At(s.endDot).y, a.head.y, 1e-4f);
            EXPECT_EQ(Shown(s.startDot), a.startShown);
            EXPECT_EQ(Shown(s.endDot), a.headShown);
            EXPECT_EQ(s.IsCompleted(), a.completed);
            // A reset puts the walk back on the first point but leaves the dot where it was, so
            // the two agree only after the other operations.
            if (a.op != Op::Reset) {
                EXPECT_EQ(s.GetCurrentDrawPosition(), At(s.endDot));
            }
        }
    }
}

// The template's material is shared by its strokes, so its colour is noted beforehand to show that
// recolouring one stroke does not reach it.
TEST_F(SubOutlineTest, ColourGoesToTheCopyAndBothDots) {
    SubOutline& s = MakeStroke(kElbow);
    const eng::Color before = lineMaterial->GetColor(SubOutline::shaderId_Color);
    const eng::Color red{1, 0, 0, 1};
    s.SetColor(red);
    EXPECT_EQ(s.OwnMaterial()->GetColor(SubOutline::shaderId_Color), red);
    EXPECT_EQ(s.startDot->GetColor(), red);
    EXPECT_EQ(s.endDot->GetColor(), red);
    EXPECT_EQ(lineMaterial->GetColor(SubOutline::shaderId_Color), before);
}

TEST_F(SubOutlineTest, ASharedLineMaterialShowsAsAuthored) {
    SubOutline& s = MakeStroke(kElbow);
    auto decor = std::make_shared<eng::Material>("OutlineDecor", "decor");
    // A reveal of 1 serves as a marker: if the stroke wrote its progress into the shared material,
    // forcing or resetting would change this value.
    decor->SetFloat(SubOutline::shaderId_DrawUVDistance, 1.0f);
    std::shared_ptr<eng::Material> copy = s.OwnMaterial();
    s.SetLineMaterial(decor);
    EXPECT_EQ(s.gameObject().GetComponent<eng::LineRenderer>()->GetSharedMaterial(), decor);
    EXPECT_EQ(s.startDot->GetSharedMaterial(), decor);
    EXPECT_EQ(s.endDot->GetSharedMaterial(), decor);

    // Progress still goes to the stroke's own copy, which nothing shows now.
    s.ForceCompleted();
    EXPECT_EQ(s.OwnMaterial(), copy);
    EXPECT_GT(Reveal(s), 1.0f);
    EXPECT_EQ(decor->GetFloat(SubOutline::shaderId_DrawUVDistance), 1.0f);
    s.ResetState();
    EXPECT_EQ(decor->GetFloat(SubOutline::shaderId_DrawUVDistance), 1.0f);
}

// Drawing and resetting switch the end dots on and off but must leave the guide alone, so a guide
// hidden by the caller stays hidden through both.
TEST_F(SubOutlineTest, GuideVisibilityIsItsOwnSwitch) {
    SubOutline& s = MakeStroke(kElbow);
    eng::GameObject* guide = s.gameObject().GetChild(0);
    ASSERT_NE(guide->GetComponent<DotLineGenerator>(), nullptr);
    s.SetDotsVisible(false);
    EXPECT_FALSE(guide->ActiveSelf());
    s.Draw(10);
    s.ResetState();
    EXPECT_FALSE(guide->ActiveSelf());
    s.SetDotsVisible(true);
    EXPECT_TRUE(guide->ActiveSelf());
}

TEST_F(SubOutlineTest, WhatTheCameraDrawsFollowsTheStroke) {
    SubOutline& s = MakeStroke(kElbow);
    eng::NullRenderBackend& backend = Backend();
    backend.recording = true;
    // The commands are cleared before the frame runs, so a result holds the draws of that one
    // frame, in the order they were issued.
    auto drawn = [&] {
        backend.commands.clear();
        engine.Frame(1.0f / 60.0f);
        std::vector<std::pair<std::string, size_t>> draws; // shader, vertices
        for (const auto& c : backend.commands)
            if (c.kind == eng::RenderCommandKind::Draw) draws.emplace_back(c.shader, c.vertexCount);
        return draws;
    };
    using Draws = std::vector<std::pair<std::string, size_t>>;
    // Undrawn: only the guide (9 dots); the line, wholly hidden by its reveal, costs no draw.
    EXPECT_EQ(drawn(), (Draws{{"Dot", 36}}));
    // Begun: the line (3 points, 6 vertices) over the guide, both end dots in one draw.
    s.Draw(10);
    EXPECT_EQ(drawn(), (Draws{{"Dot", 36}, {"OutlineReveal", 6}, {"Dot", 8}}));
    s.SetDotsVisible(false);
    EXPECT_EQ(drawn(), (Draws{{"OutlineReveal", 6}, {"Dot", 8}}));
    // The line pass uses the stroke's copy, carrying the progress.
    auto lineMaterialDrawn = [&] {
        drawn();
        for (const auto& c : backend.commands)
            if (c.kind == eng::RenderCommandKind::Draw && c.shader == "OutlineReveal") return c.material;
        return static_cast<const void*>(nullptr);
    };
    EXPECT_EQ(lineMaterialDrawn(), s.OwnMaterial().get());
    // Wholly drawn: the template's shared drawn material; a reset goes back to the copy, unshown.
    s.ForceCompleted();
    EXPECT_EQ(lineMaterialDrawn(), s.drawnMaterial.get());
    s.ResetState();
    EXPECT_EQ(lineMaterialDrawn(), nullptr);
    s.Draw(1);
    EXPECT_EQ(lineMaterialDrawn(), s.OwnMaterial().get());
}

// Strokes a and b switch to the shared drawn material when completed, so their lines of 3 and 4
// points merge into one draw of 6 + 8 = 14 vertices. The recoloured line has 2 points and stays
// apart with 4.
TEST_F(SubOutlineTest, DrawnStrokesThatLookAlikeShareOneDraw) {
    SubOutline& a = MakeStroke(kElbow);
    SubOutline& b = MakeStroke({{0, 10}, {30, 10}, {30, 50}, {0, 50}});
    // No longer looks like the drawn material: keeps its copy, and its own draw.
    SubOutline& recoloured = MakeStroke({{0, 20}, {30, 20}});
    recoloured.SetColor({1, 0, 0, 1});
    for (SubOutline* s : {&a, &b, &recoloured}) {
        // With the guides hidden, the draws that do not use the line shader come from the end dots
        // alone, which the count of 24 relies on.
        s->SetDotsVisible(false);
        s->ForceCompleted();
    }
    eng::NullRenderBackend& backend = Backend();
    backend.recording = true;
    engine.Frame(1.0f / 60.0f);
    std::vector<std::pair<const void*, size_t>> lines; // material, vertices
    std::vector<size_t> dots;
    for (const auto& c : backend.commands) {
        if (c.kind != eng::RenderCommandKind::Draw) continue;
        if (c.shader == "OutlineReveal") lines.emplace_back(c.material, c.vertexCount);
        else dots.push_back(c.vertexCount);
    }
    EXPECT_EQ(lines, (std::vector<std::pair<const void*, size_t>>{{a.drawnMaterial.get(), 6 + 8},
                                                                  {recoloured.OwnMaterial().get(), 4}}));
    // Six end dots of one material and sprite, whatever their colours: one draw.
    EXPECT_EQ(dots, (std::vector<size_t>{24}));
}

} // namespace

namespace {

// The loading screen set up a second time: new points, then a reset before
// Initialize. The walk keeps its own copy, so nothing reads freed memory (ASan).
TEST_F(SubOutlineTest, ReplacedPointsBeforeInitializeLeaveTheWalkWhole) {
    SubOutline& s = MakeStroke({{0, 0}, {10, 0}});
    s.points = std::vector<Vec2>(64, Vec2{5, 5}); // a new buffer; the old one is freed
    s.points.shrink_to_fit();
    s.ResetState();
    // The new points do not count until Initialize runs, so this still walks the old line and
    // reaches (4, 0). Afterwards the stroke consists of 64 equal points and the position is (5, 5)
    // whatever the step.
    s.Draw(4.0f);
    EXPECT_EQ(s.GetCurrentDrawPosition(), (Vec2{4, 0}));
    s.Initialize();
    s.ResetState();
    s.Draw(1.0f);
    EXPECT_EQ(s.GetCurrentDrawPosition(), (Vec2{5, 5}));
}

// NaN and negative steps are ignored, so 3 of 10 stays a reveal of 0.3. An infinite step is stored
// as the total plus 1, which gives 11 and a reveal of 1.1 instead of an infinite value in the
// material.
TEST_F(SubOutlineTest, BadStepsAndEmptyStrokesKeepTheRevealFinite) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    SubOutline& s = MakeStroke({{0, 0}, {10, 0}});
    s.Draw(3.0f);
    s.Draw(nan);
    s.Draw(-2.0f);
    EXPECT_EQ(s.GetDrawLength(), 3.0f);
    EXPECT_FLOAT_EQ(Reveal(s), 0.3f);
    EXPECT_EQ(s.GetCurrentDrawPosition(), (Vec2{3, 0}));
    s.Draw(inf);
    EXPECT_TRUE(s.IsCompleted());
    EXPECT_FLOAT_EQ(s.GetDrawLength(), 11.0f);
    EXPECT_FLOAT_EQ(Reveal(s), 1.1f);

    // Dividing by a total of 0 would give no usable reveal, so a stroke without length goes
    // straight from 0 to 1 on its first real step and is then complete.
    SubOutline& dot = MakeStroke({{2, 2}, {2, 2}}); // no length
    EXPECT_EQ(Reveal(dot), 0.0f);
    dot.Draw(0.5f);
    EXPECT_EQ(Reveal(dot), 1.0f);
    EXPECT_TRUE(dot.IsCompleted());
}

} // namespace
