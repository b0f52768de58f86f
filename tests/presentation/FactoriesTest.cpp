/*
 * Checks that the presentation factories return object trees that are fully wired and work when
 * driven by real engine frames. It covers the pencil, the praise pictures and their pop-up effect,
 * the confetti and the loading screen. Most tests create one product, check its references and
 * starting state, then play it and run frames until it has finished. Sprites are checked by
 * reading their pixels. The fixture gives each test a fresh engine and resets the font path,
 * preferences and user data, which are static and would otherwise carry over between tests.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/effects/AnimationPlayer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "outline/SubOutline.h"
#include "player/UserData.h"
#include "presentation/ConfettiFactory.h"
#include "presentation/CoolEffect.h"
#include "presentation/CoolEffectFactory.h"
#include "presentation/LoadingController.h"
#include "presentation/LoadingScreenFactory.h"
#include "presentation/ParticleSystemGroup.h"
#include "presentation/PencilController.h"
#include "presentation/PencilFactory.h"
#include "presentation/PraiseWordSprites.h"
#include "presentation/ViewScaler.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::string kFont = std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf";

class FactoriesTest : public ::testing::Test {
protected:
    // The static state is put in order before the engine exists, so nothing built later can see
    // leftovers. The font path has to be set each time because one test points it at a file that
    // does not exist. Preferences are kept in memory, away from any real saved ones.
    void SetUp() override {
        Font::SetDefaultPath(kFont);
        PreferenceStore::UseMemory();
        PreferenceStore::DeleteAll();
        UserData::Unload();
        engine = std::make_unique<Engine>();
        engine->GetSystem<RenderSystem>().SetScreenSize(720, 1280);
    }
    void TearDown() override {
        // The engine and its objects go first, so none of them is left when the user data is
        // unloaded.
        engine.reset();
        UserData::Unload();
    }
    void Run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) engine->Frame(kDt);
    }
    std::unique_ptr<Engine> engine;
};

// Rows of a texture that hold any pixel more than half opaque.
void OpaqueRows(const Texture2D& t, int& lowest, int& highest, float& lowestX) {
    // These starting values also mean nothing found: with no opaque pixel, lowest stays at the
    // height and highest at -1, so a caller can test highest >= lowest.
    lowest = t.Height();
    highest = -1;
    lowestX = 0.0f;
    for (int y = 0; y < t.Height(); ++y) {
        float sum = 0.0f, n = 0.0f;
        for (int x = 0; x < t.Width(); ++x)
            if (t.GetPixel(x, y).a > 0.5f) {
                // Adds pixel centres, so the mean is a position in the texture: opaque pixels 3, 4
                // and 5 give (3.5 + 4.5 + 5.5) / 3 = 4.5.
                sum += static_cast<float>(x) + 0.5f;
                n += 1.0f;
            }
        if (n == 0.0f) continue;
        // Rows are visited upwards from 0, so this holds just once, for the first row with an
        // opaque pixel, and lowestX belongs to that row.
        if (y < lowest) {
            lowest = y;
            lowestX = sum / n;
        }
        highest = std::max(highest, y);
    }
}

TEST_F(FactoriesTest, ThePencilIsWiredAsTheControllerExpects) {
    GameObject* rig = GameObject::Create("Rig");
    rig->transform.localPosition = {5.0f, 5.0f, 0.0f};
    PencilFactory::Settings s;
    s.hideParent = rig;
    // Relative to the rig at (5, 5), so the pencil should wait at world (65, -75). The differing
    // numbers would reveal a local position used as a world one.
    s.hideLocalPosition = {60.0f, -80.0f, 0.0f};
    s.lineClip = AudioClip::Create("line", 4800, 1, 48000);
    s.colorClip = AudioClip::Create("color", 4800, 1, 48000);
    PencilController* pencil = PencilFactory::Create(nullptr, s);
    ASSERT_NE(pencil, nullptr);
    GameObject* translation = pencil->translationPivot.Get();
    GameObject* rotation = pencil->rotationPivot.Get();
    ASSERT_TRUE(translation && rotation && pencil->tipRenderer && pencil->hidePoint);
    EXPECT_EQ(rotation->Parent(), translation) << "the rotation pivot sits beneath the translation pivot";
    // The tip has to hang beneath both pivots, so that it follows the movement of one and the
    // turning of the other.
    EXPECT_TRUE(pencil->tipRenderer->gameObject().IsChildOf(rotation));
    EXPECT_EQ(pencil->hidePoint->Parent(), rig);
    EXPECT_NEAR(pencil->GetPosition().x, 65.0f, 1e-4f) << "waits at its hiding point";
    EXPECT_NEAR(pencil->GetPosition().y, -75.0f, 1e-4f);
    for (AudioSource* src : {pencil->lineSFX.Get(), pencil->colorSFX.Get()}) {
        ASSERT_NE(src, nullptr);
        EXPECT_TRUE(src->loop);
        EXPECT_FALSE(src->playOnAwake);
    }
    EXPECT_EQ(pencil->lineSFX->clip, s.lineClip);
    EXPECT_EQ(pencil->colorSFX->clip, s.colorClip);
    EXPECT_EQ(pencil->tipRenderer->GetColor(), Color::Black());

    pencil->Drop({0.0f, 0.0f});
    // The drop takes time, so contact and the line sound are checked only after 21 frames.
    Run(0.35f);
    EXPECT_TRUE(pencil->ContactPaper());
    EXPECT_TRUE(pencil->lineSFX->isPlaying());
}

TEST_F(FactoriesTest, ThePencilTipSitsOnTheTranslationPivot) {
    for (float length : {12.0f, 20.0f}) {
        SCOPED_TRACE(length);
        const auto tip = PencilFactory::TipSprite(length);
        const auto body = PencilFactory::BodySprite(length);
        const auto& tex = static_cast<const Texture2D&>(*tip->texture);
        int low = 0, high = 0;
        float lowX = 0.0f;
        OpaqueRows(tex, low, high, lowX);
        ASSERT_GE(high, low);
        // The lowest opaque row is the pencil's point. It must lie on the sprite's pivot, because
        // that is the spot the translation pivot puts on the paper.
        EXPECT_NEAR(lowX, tip->pivot.x * static_cast<float>(tex.Width()), 1.5f);
        EXPECT_NEAR(static_cast<float>(low), tip->pivot.y * static_cast<float>(tex.Height()), 2.0f);
        EXPECT_EQ(body->pivot, tip->pivot) << "body and tip overlay exactly";
        // From the pivot to the eraser's top is the asked length.
        const auto& bodyTex = static_cast<const Texture2D&>(*body->texture);
        OpaqueRows(bodyTex, low, high, lowX);
        // Row high + 1 is the upper edge of the topmost opaque row. Taking off the pivot's row and
        // dividing by pixels per unit gives world length: with high 199, the pivot at row 20 and
        // 10 pixels per unit it would be (200 - 20) / 10 = 18.
        const float top =
            (static_cast<float>(high + 1) - body->pivot.y * static_cast<float>(bodyTex.Height())) / body->pixelsPerUnit;
        EXPECT_NEAR(top, length, length * 0.03f);
    }
}

TEST_F(FactoriesTest, PencilTemplatesBuildIndependentTrees) {
    const eng::Template t = PencilFactory::CreateTemplate({});
    auto* a = t.Instantiate()->GetComponent<PencilController>();
    auto* b = t.Instantiate()->GetComponent<PencilController>();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->translationPivot.Get(), b->translationPivot.Get());
    // The mode changes on one pencil only; a pivot shared between the two trees could carry the
    // change over to the other.
    a->SetMode(DrawMode::Color);
    EXPECT_FLOAT_EQ(b->translationPivot->transform.localScale.x, 1.0f);
}

TEST_F(FactoriesTest, PraiseWordsComeFromTheFontOnePerWord) {
    PraiseWordSprites::Style style;
    style.worldHeight = 8.0f;
    const auto sprites = PraiseWordSprites::Create({"Nice!", "Wonderful!"}, style);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0]->name, "Nice!");
    EXPECT_NEAR(sprites[0]->Size().y, 8.0f, 1e-3f);
    EXPECT_NEAR(sprites[1]->Size().y, 8.0f, 1e-3f);
    EXPECT_GT(sprites[1]->Size().x, sprites[0]->Size().x * 1.5f) << "the longer word is wider";
    // The middle of a letter takes the fill colour, between top and bottom of the first fill.
    const auto& tex = static_cast<const Texture2D&>(*sprites[0]->texture);
    // The counts look at alpha alone, and each comparison adds 0 or 1. Pixels from 0.01 to 0.99,
    // such as soft letter edges, fall in neither count, so the two need not add up to the whole
    // texture.
    int opaque = 0, clear = 0;
    for (int y = 0; y < tex.Height(); ++y)
        for (int x = 0; x < tex.Width(); ++x) {
            const float a = tex.GetPixel(x, y).a;
            opaque += a > 0.99f;
            clear += a < 0.01f;
        }
    EXPECT_GT(opaque, tex.Width() * tex.Height() / 8);
    EXPECT_GT(clear, tex.Width() * tex.Height() / 8) << "a word, not a filled box";
}

TEST_F(FactoriesTest, WithoutTheFontThePraiseBecomesStars) {
    LogCapture log;
    Font::SetDefaultPath("/nonexistent/font.ttf");
    // The fallback keeps one sprite per word, so code that cycles by count still works. An empty
    // word list, tried below with the font still unavailable, gives one sprite and not an empty
    // list.
    const auto sprites = PraiseWordSprites::Create({"One", "Two", "Three"}, {});
    EXPECT_EQ(sprites.size(), 3u);
    EXPECT_TRUE(log.Contains("stars"));
    for (const auto& s : sprites) EXPECT_EQ(s->name, "Star");
    EXPECT_EQ(PraiseWordSprites::Create({}, {}).size(), 1u) << "always at least one picture";
}

TEST_F(FactoriesTest, ThePraiseEffectPopsUpAndGoesAway) {
    CoolEffectFactory::Settings s;
    s.words = {"Cool!", "Great!", "Nice!"};
    CoolEffect* effect = CoolEffectFactory::Create(nullptr, s);
    ASSERT_NE(effect, nullptr);
    // No frame has run yet, so Create itself must have filled the list and not left the pictures
    // to later frames.
    ASSERT_EQ(effect->coolWorldSprites.size(), 3u);
    ASSERT_TRUE(effect->animation && effect->pfxFirework && effect->pfxWordTail && effect->wordRenderer);
    SpriteRenderer* word = effect->wordRenderer.Get();
    EXPECT_FLOAT_EQ(word->transform().localScale.x, 0.0f) << "hidden until the first play";

    effect->Play({10.0f, 20.0f, 0.0f}, true);
    EXPECT_EQ(word->GetSprite(), effect->coolWorldSprites[0]);
    // The runs add up to 0.2, 1.4 and 2.4 s after Play: first the pop at its largest with
    // particles in the air, then the clip over and faded, and last the particles gone without a
    // call to stop them.
    Run(0.2f);
    EXPECT_GT(word->transform().localScale.x, 1.0f) << "overshoots as it pops";
    EXPECT_NEAR(word->GetColor().a, 1.0f, 1e-3f);
    EXPECT_GT(effect->pfxFirework->particleCount(), 20);
    // Relies on the glitter being the firework's first child; another child placed before it would
    // break this lookup.
    EXPECT_GT(effect->pfxFirework->gameObject().GetChild(0)->GetComponent<ParticleSystem>()->particleCount(), 10)
        << "the glitter child went off with it";
    EXPECT_GT(effect->pfxWordTail->particleCount(), 0);
    Run(1.2f);
    EXPECT_FALSE(effect->animation->isPlaying());
    EXPECT_NEAR(word->GetColor().a, 0.0f, 1e-3f) << "the clip ends faded out";
    Run(1.0f);
    EXPECT_FALSE(effect->pfxFirework->IsAlive()) << "the fireworks end by themselves";
    EXPECT_FALSE(effect->pfxWordTail->IsAlive());
}

TEST_F(FactoriesTest, ConfettiCoversTheViewWhateverTheZoom) {
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->orthographicSize = 80.0f;
    ParticleSystemGroup* confetti = ConfettiFactory::Create(*camera, {});
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(confetti->gameObject().Parent(), &camera->gameObject());
    ASSERT_EQ(confetti->systems.size(), 3u);
    // The scale follows the camera during a frame, so one must pass after each change of size. It
    // is the size divided by the reference size, so halving 80 to 40 halves the confetti's scale.
    engine->Frame(kDt);
    EXPECT_NEAR(confetti->transform().localScale.x, 80.0f / ConfettiFactory::kReferenceSize, 1e-5f);
    camera->orthographicSize = 40.0f;
    engine->Frame(kDt);
    EXPECT_NEAR(confetti->transform().localScale.y, 40.0f / ConfettiFactory::kReferenceSize, 1e-5f);

    confetti->Play();
    Run(0.5f);
    int live = 0;
    for (const auto& s : confetti->systems) {
        EXPECT_TRUE(s->isPlaying());
        live += s->particleCount();
    }
    EXPECT_GT(live, 60);
    confetti->Stop();
    for (const auto& s : confetti->systems) EXPECT_FALSE(s->isEmitting());
    // Stop ends emission but leaves live particles, so they are given four seconds to die out.
    Run(4.0f);
    for (const auto& s : confetti->systems) EXPECT_FALSE(s->IsAlive());
}

TEST_F(FactoriesTest, TheLoadingScreenDrawsItsPictureThenSwitchesOff) {
    auto* uiCamera = GameObject::Create("UICamera")->AddComponent<Camera>();
    LoadingScreenFactory::Settings s;
    s.uiCamera = uiCamera;
    LoadingController* loading = LoadingScreenFactory::Create(s);
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->IsLoading()) << "off until played";
    ASSERT_TRUE(loading->spline && loading->subOutline && loading->penRect && loading->canvasRect &&
                loading->loadingCamera);
    // The mask holds a single bit, so the loading camera draws its own layer and nothing else.
    EXPECT_EQ(loading->loadingCamera->cullingMask, 1u << s.layer);
    EXPECT_FALSE(loading->loadingCamera->isMain);
    // Both anchors at the lower left corner make anchoredPosition count from there, which lets the
    // checks at the end compare the pen with 0 and with the canvas size.
    EXPECT_EQ(loading->penRect->anchorMin, Vec2(0.0f, 0.0f));
    EXPECT_EQ(loading->penRect->anchorMax, Vec2(0.0f, 0.0f));
    const Vec3 strokeAt = loading->subOutline->transform().GetPosition();
    EXPECT_EQ(strokeAt, Vec3(0.0f, 0.0f, 0.0f)) << "the stroke's guide is built in world units";

    loading->Play();
    EXPECT_FALSE(uiCamera->gameObject().ActiveSelf());
    const float length = loading->subOutline->TotalLength();
    EXPECT_GT(length, 60.0f);
    int frames = 0;
    Vec2 penLow{1e9f, 1e9f}, penHigh{-1e9f, -1e9f};
    // The cap of 1200 frames, 20 s, keeps a screen that never finishes from hanging the test. By
    // the formula below it leaves room for a stroke of about 474 units.
    while (loading->IsLoading() && frames < 1200) {
        engine->Frame(kDt);
        ++frames;
        const Vec2 p = loading->penRect->anchoredPosition;
        // Positions count only once part of the stroke is drawn, so where the pen rests beforehand
        // does not affect the bounds.
        if (loading->subOutline->GetDrawLength() > 0.0f) {
            penLow = {std::min(penLow.x, p.x), std::min(penLow.y, p.y)};
            penHigh = {std::max(penHigh.x, p.x), std::max(penHigh.y, p.y)};
        }
    }
    // The stroke is drawn at 25 units a second, followed by 61 more frames. A length of 100 would
    // take 4 s, or 240 frames, and so 301 in all, give or take 3.
    EXPECT_NEAR(frames, static_cast<int>(std::ceil(length / 25.0f * 60.0f)) + 61, 3);
    EXPECT_TRUE(uiCamera->gameObject().ActiveSelf());
    // The pen went round the picture, inside the canvas.
    const Vec2 canvas = loading->canvasRect->GetSize();
    EXPECT_GT(penLow.x, 0.0f);
    EXPECT_GT(penLow.y, 0.0f);
    EXPECT_LT(penHigh.x, canvas.x);
    EXPECT_LT(penHigh.y, canvas.y);
    // A pen standing still inside the canvas would pass the four checks above, so it must also
    // cover over half the width.
    EXPECT_GT(penHigh.x - penLow.x, canvas.x * 0.5f);
}

TEST(LoadingHeartTest, TheHeartIsClosedAndSymmetric) {
    const auto pts = LoadingScreenFactory::Heart(1.0f);
    ASSERT_EQ(pts.size(), 12u);
    EXPECT_EQ(pts[0].kind, SplinePointKind::Corner);
    EXPECT_EQ(pts[6].kind, SplinePointKind::Corner);
    // Points i and 12 - i mirror each other across x = 0: 1 with 11, up to 5 with 7. The corners 0
    // and 6 have no partner, so the loop leaves them out.
    for (size_t i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pts[i].position.x, -pts[12 - i].position.x, 1e-3f);
        EXPECT_NEAR(pts[i].position.y, pts[12 - i].position.y, 1e-3f);
    }
    EXPECT_GT(pts[0].position.y, pts[6].position.y) << "starts at the top";
}

} // namespace
