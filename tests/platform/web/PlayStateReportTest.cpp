/*
 * Checks the JSON that tells a web page how the play scene stands: progress, positions in CSS
 * pixels, and the controls that take a tap. The engine counts drawable pixels from the bottom left
 * and the page counts CSS pixels from the top left, so reported places are turned back and
 * compared with the camera, a raycast or the area's own points. Each State call is a snapshot and
 * has to be taken again once the scene has moved on. The scripted player and the harness bring the
 * scene from loading through tracing to colouring and the win.
 */
#include "area/ColorArea.h"
#include "engine/core/Log.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/PlayScene.h"
#include "game/Script.h"
#include "game/autoplay/ScriptedPlayer.h"
#include "platform/web/PlayStateReport.h"
#include "player/OptionSettings.h"
#include "player/UserData.h"
#include "sdk/Services.h"
#include "tests/game/PlayTestSupport.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

using eng::Vec2;
using nlohmann::json;

namespace {

// A phone-sized page at device pixel ratio 2: 390 x 844 CSS pixels.
constexpr int kWidth = 780;
constexpr int kHeight = 1688;

TEST(PlayStateReportTest, DrawablePixelsBecomeCssPixelsFromTheTop) {
    struct Case {
        Vec2 pixels;
        float ratio;
        Vec2 css;
    };
    // x is divided by the ratio; y is first flipped against the height of 1688. At ratio 2, 1287.5
    // gives (1688 - 1287.5) / 2 = 200.25. At ratio 3, 600 gives 1088 / 3 = 362.67. A ratio of 0
    // must not be divided by and counts as 1, so 20 becomes 1668.
    const Case cases[] = {
        {{0, 1688}, 2.0f, {0, 0}},
        {{780, 0}, 2.0f, {390, 844}},
        {{201, 1287.5f}, 2.0f, {100.5f, 200.25f}},
        {{300, 600}, 3.0f, {100, 362.666656f}},
        {{10, 20}, 0.0f, {10, 1668}}, // no ratio known yet: one to one
    };
    for (const Case& c : cases) {
        PlayStateReport::Page page;
        page.pixelsPerCssX = page.pixelsPerCssY = c.ratio;
        const Vec2 css = PlayStateReport::ToCss(c.pixels, kHeight, page);
        EXPECT_NEAR(css.x, c.css.x, 1e-3f);
        EXPECT_NEAR(css.y, c.css.y, 1e-3f);
    }
}

// The real play scene on a page-sized screen.
class PlayStateReportSceneTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        harness->GetEngine().GetSystem<eng::RenderSystem>().SetScreenSize(kWidth, kHeight);
        // ToPixels has the same 2 written into it, so the two must change together.
        page.pixelsPerCssX = page.pixelsPerCssY = 2.0f;
    }

    void Start() { StartAt(1); }

    json State() {
        // The last argument turns exceptions off: malformed text gives a discarded value, which
        // fails the expectation below instead of throwing.
        const json j = json::parse(PlayStateReport::Json(harness->GetEngine(), page), nullptr, false);
        EXPECT_FALSE(j.is_discarded());
        return j;
    }

    // A CSS position back to drawable pixels, as the page's touch would arrive.
    static Vec2 ToPixels(const json& css) {
        // Undoes ToCss at ratio 2: CSS (100.5, 200.25) becomes x = 201 and y = 1688 - 400.5 =
        // 1287.5.
        return {css[0].get<float>() * 2.0f, static_cast<float>(kHeight) - css[1].get<float>() * 2.0f};
    }

    PlayStateReport::Page page;
};

TEST_F(PlayStateReportSceneTest, BeforeTheSceneOnlyThePageIsReported) {
    // Start is not called here, so there is no play scene. The scene's fields are then left out,
    // not set to false, and a reader has to look at "scene" before using them.
    page.frame = 12;
    page.hidden = true;
    const json s = State();
    EXPECT_EQ(s["scene"], false);
    EXPECT_EQ(s["frame"], 12);
    EXPECT_EQ(s["hidden"], true);
    EXPECT_EQ(s["screen"], json::array({kWidth, kHeight}));
    EXPECT_FALSE(s.contains("ready"));
}

TEST_F(PlayStateReportSceneTest, LoadingThenTheFirstOutlineOfLevelOne) {
    Start();
    // Taken before loading has finished, when the scene exists but is not ready yet.
    json s = State();
    EXPECT_EQ(s["scene"], true);
    EXPECT_EQ(s["loading"], true);
    EXPECT_EQ(s["ready"], false);
    ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    s = State();
    EXPECT_EQ(s["ready"], true);
    EXPECT_EQ(s["level"], 1);
    EXPECT_EQ(s["drawMode"], 0);
    EXPECT_EQ(s["outlineIndex"], 0);
    EXPECT_EQ(s["outlineCount"], Controller().MasterOutlineInstances().size());
    EXPECT_EQ(s["areaCount"], Controller().ColorAreaInstances().size());
    // Nothing has been traced so far, so Done must not take a tap.
    EXPECT_EQ(s["controls"]["done"]["tappable"], false);
    EXPECT_EQ(s["won"], false);
    // The pencil's CSS position is where the camera shows it.
    const eng::Vec3 pencil = Controller().mainCamera->WorldToScreenPoint(
        {Controller().PencilTargetPosition().x, Controller().PencilTargetPosition().y, 0.0f});
    const Vec2 back = ToPixels(s["pencilTarget"]);
    EXPECT_NEAR(back.x, pencil.x, 0.05f);
    EXPECT_NEAR(back.y, pencil.y, 0.05f);
    // One world unit on screen, in CSS pixels.
    const eng::Camera& camera = *Controller().mainCamera;
    // The difference between two projected points cancels the camera's own position. Dividing by 2
    // turns drawable pixels into CSS pixels.
    const float perUnit = (camera.WorldToScreenPoint({1, 0, 0}).x - camera.WorldToScreenPoint({0, 0, 0}).x) / 2.0f;
    EXPECT_NEAR(s["cssPerUnit"].get<float>(), perUnit, 1e-3f);
}

TEST_F(PlayStateReportSceneTest, AreaPointsAndControlsAreWhereATouchFindsThem) {
    Start();
    ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    // Each pass traces one outline, until the mode is no longer Line. A failed trace leaves the
    // test through the ASSERT, so the loop cannot go on without progress.
    while (Controller().CurrentDrawMode() == DrawMode::Line)
        ASSERT_TRUE(player->TraceCurrentOutline()) << player->LastFailure();
    // The colour buttons do not take taps at once after the last outline, so the test waits for
    // one of them.
    ASSERT_TRUE(harness->RunUntil(
        [this] { return player->IsTappable(PlayScene::Find(harness->GetEngine())->colorButtons[1].Get()); }, 10.0f));
    json s = State();
    EXPECT_EQ(s["drawMode"], 1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const json& c = s["controls"]["color" + std::to_string(i)];
        ASSERT_TRUE(c.is_object());
        EXPECT_EQ(c["tappable"], true);
        // A tap at the reported place reaches that very button.
        const Vec2 at = ToPixels(json::array({c["x"], c["y"]}));
        const eng::Graphic* hit = harness->GetEngine().GetSystem<eng::CanvasSystem>().Raycast(at);
        ASSERT_NE(hit, nullptr);
        const eng::GameObject& button =
            PlayScene::Find(harness->GetEngine())->colorButtons[static_cast<size_t>(i)]->gameObject();
        // The raycast may return a graphic lying on a child of the button, which counts as the
        // button too.
        EXPECT_TRUE(&hit->gameObject() == &button || hit->gameObject().IsChildOf(&button));
    }
    EXPECT_EQ(s["colors"].size(), 3u);

    ASSERT_TRUE(player->Tap(PlayScene::Find(harness->GetEngine())->colorButtons[1].Get()));
    // The chosen area is read only once drawing is allowed; a snapshot taken right after the tap
    // could be too early.
    ASSERT_TRUE(harness->RunUntil([this] { return Controller().CanDraw(); }, 3.0f));
    s = State();
    const ColorArea& area = *Controller().CurrentColorArea();
    // "points" mirrors the runtime points and "authored" the cached ones. Without the check for an
    // empty list further down, the loop could pass without comparing anything.
    ASSERT_EQ(s["area"]["points"].size(), area.RuntimeAreaPoints().size());
    ASSERT_EQ(s["area"]["authored"].size(), area.CachedAreaPoints().size());
    ASSERT_FALSE(area.RuntimeAreaPoints().empty());
    for (size_t i = 0; i < area.RuntimeAreaPoints().size(); ++i) {
        const Vec2 px = ToPixels(s["area"]["points"][i]);
        // Goes the whole way back, from CSS to drawable pixels to world units, so an error in the
        // scale or the flip shows up as a point in the wrong place.
        const eng::Vec3 world = Controller().mainCamera->ScreenToWorldPoint({px.x, px.y, 0.0f});
        EXPECT_NEAR(world.x, area.RuntimeAreaPoints()[i].x, 1e-2f);
        EXPECT_NEAR(world.y, area.RuntimeAreaPoints()[i].y, 1e-2f);
    }
    EXPECT_EQ(s["area"]["covered"], false);
}

TEST_F(PlayStateReportSceneTest, TheWinShowsAndNextTakesTaps) {
    Start();
    const ScriptedPlayer::LevelResult result = player->PlayLevel();
    ASSERT_TRUE(result.won) << result.failure;
    // Next may become tappable some time after the win, so the condition takes a new snapshot at
    // each check.
    ASSERT_TRUE(harness->RunUntil([this] { return State()["controls"]["next"]["tappable"] == true; }, 10.0f));
    const json s = State();
    EXPECT_EQ(s["won"], true);
    EXPECT_EQ(s["adOpen"], false);
    EXPECT_EQ(s["ratePopup"], false);
}

// The layout block names every control a tap reaches with its CSS box, the
// banner along the bottom, the top bar, and each panel once it is open.
TEST_F(PlayStateReportSceneTest, LayoutListsTheLiveControlsAndTheOpenPanels) {
    Start();
    ASSERT_TRUE(player->WaitForLoading()) << player->LastFailure();
    json s = State();
    // layout and banner refer into s and are good only until s is assigned again below. The later
    // checks therefore start from s.
    const json& layout = s["layout"];
    const json& banner = layout["banner"];
    ASSERT_TRUE(banner.is_array());
    // A box is x, y, width and height in CSS pixels, so top plus height must meet the page's lower
    // edge at 844.
    EXPECT_NEAR(banner[1].get<float>() + banner[3].get<float>(), kHeight / 2.0f, 0.5f) << "along the bottom";
    EXPECT_NEAR(layout["topBar"][1].get<float>(), 0.0f, 0.5f);
    std::vector<std::string> names;
    for (const json& c : layout["controls"]) names.push_back(c["name"]);
    for (const char* expected : {"Back", "Settings", "PenSet"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(std::find(names.begin(), names.end(), "Done"), names.end()) << "not tappable while tracing";
    // The reported box is the button's own rectangle.
    const eng::Rect back = PlayScene::Find(harness->GetEngine())
                               ->backButton->gameObject()
                               .GetComponent<eng::RectTransform>()
                               ->GetScreenRect();
    for (const json& c : layout["controls"]) {
        if (c["name"] == "Back") {
            // Entry 2 is the width: the button's width in drawable pixels, halved by the ratio.
            // The search for "Back" above makes sure that this loop finds an entry to compare.
            EXPECT_NEAR(c["box"][2].get<float>(), back.width / 2.0f, 1e-3f);
        }
    }
    EXPECT_TRUE(layout["panels"].empty());

    const Vec2 at = ToPixels(json::array({s["controls"]["settings"]["x"], s["controls"]["settings"]["y"]}));
    // Opens the panel with a tap at the reported place, so the position is put to use as well; the
    // run after it gives the panel time to open.
    harness->Tap(at);
    harness->RunSeconds(0.4f);
    s = State();
    ASSERT_TRUE(s["layout"]["panels"].contains("settings"));
    EXPECT_EQ(s["layout"]["panels"]["settings"]["open"], true);
    EXPECT_EQ(s["layout"]["panels"]["settings"]["box"].size(), 4u);
    EXPECT_EQ(s["controls"]["settingsClose"]["tappable"], true);
    names.clear();
    for (const json& c : s["layout"]["controls"]) names.push_back(c["name"]);
    // A control covered by a panel cannot be tapped and has to leave the list, though its button
    // is still in the scene.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Settings"), 0) << "under the open panel";
}

} // namespace
