/*
 * Builds the play scene in code: cameras, sounds, canvas, panels, pencil, marks, effects and
 * loading screen, all wired to one Script. LoadLevels first fills the settings with a level
 * collection, then Register installs Build as the scene's builder and loads the scene. Build
 * creates its main roots switched off, lets the helper functions fill them and pass references
 * around, and switches them on last. Sounds, praise pictures and the confetti material are kept in
 * statics, so a later load uses them again. After that, Update toggles the debug overlay and
 * paints interface art left over from the first frame.
 */
#include "game/PlayScene.h"
#include "area/AreaShaders.h"
#include "area/ColorAreaTemplate.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/effects/AnimationClip.h"
#include "engine/effects/AnimationPlayer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"
#include "game/AdTestPanel.h"
#include "game/FirstLevelHint.h"
#include "game/PictureCapture.h"
#include "game/PlayUIController.h"
#include "game/Script.h"
#include "game/UiArt.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelCollection.h"
#include "game/level/LevelFrame.h"
#include "outline/LineMark.h"
#include "outline/MasterOutline.h"
#include "outline/OutlineShaders.h"
#include "outline/SubOutline.h"
#include "outline/SubOutlineFactory.h"
#include "player/AudioMaster.h"
#include "player/ButtonClickSoundEffect.h"
#include "player/GalleryPanel.h"
#include "player/OneShotUIAudioHandler.h"
#include "player/RatePopup.h"
#include "player/SettingsUIController.h"
#include "player/SkinPopup.h"
#include "player/SerializeEventHandler.h"
#include "presentation/CameraMotion.h"
#include "presentation/CoolEffect.h"
#include "presentation/GameSounds.h"
#include "presentation/MusicMaker.h"
#include "presentation/LoadingController.h"
#include "presentation/ParticleSystemGroup.h"
#include "presentation/PencilController.h"
#include "presentation/PencilFactory.h"
#include "presentation/PraiseWordSprites.h"
#include "services/AdManager.h"
#include "services/TrackerController.h"
#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <numbers>

using eng::Color;
using eng::GameObject;
using eng::RectTransform;
using eng::Vec2;
using eng::Vec3;

namespace {

// --- look ---
constexpr Color kPaper{0.965f, 0.953f, 0.925f, 1.0f};
constexpr Color kInk{0.23f, 0.22f, 0.27f, 1.0f};
constexpr Color kInkSoft{0.45f, 0.44f, 0.5f, 1.0f};
constexpr Color kGuide{0.74f, 0.73f, 0.77f, 1.0f};
constexpr Color kAccent{0.29f, 0.71f, 0.45f, 1.0f};
constexpr Color kWarm{1.0f, 0.62f, 0.25f, 1.0f};
constexpr Color kGold{1.0f, 0.78f, 0.2f, 1.0f};
constexpr Color kStarGray{0.82f, 0.82f, 0.86f, 1.0f};
constexpr Color kShadow{0.0f, 0.0f, 0.0f, 0.12f};

// --- layout, canvas units of a 1080 x 1920 reference screen ---
constexpr Vec2 kReference{1080.0f, 1920.0f};
// Interface art drawn a frame after the first, spread so that no frame takes it all.
constexpr int kArtPixelsPerFrame = 60000;
constexpr float kTopBarHeight = 220.0f;
// Height of the row's centre. The 190 unit colour buttons reach from 235 to 425, which leaves them
// above the 150 unit banner and below the play region, which starts at 470. A change here has to
// keep both gaps.
constexpr float kButtonRowY = 330.0f; // above the banner strip
constexpr float kColorButtonSize = 190.0f;
constexpr float kColorButtonSpacing = 260.0f;
constexpr float kCornerButtonSize = 120.0f; // 44 CSS px and more on a 390 x 844 phone
// Play region: above the colour buttons, below the top bar. Win region: above
// the win buttons, below the ribbon.
// The top bar and the corner buttons under it; below lie only the picture, the pencil and the hint.
constexpr float kTopControlsDepth = kTopBarHeight + 10.0f + kCornerButtonSize;
// Between those and the picture: room for the pencil turned flat or pointing
// down at an outline's top edge, at the closest framing on the tallest phone.
constexpr float kPencilTurnRoom = 60.0f;
// The region corners are offsets from the canvas corner of the same name, which is why the upper
// right ones are negative. On a 1080 by 1920 canvas the play region is 960 wide and 1920 - 470 -
// 410 = 1040 high.
constexpr Vec2 kPlayLowerLeft{60.0f, 470.0f};
// The controls take 220 + 10 + 120 = 350 units, so with the pencil's 60 the region ends 410 below
// the top edge.
constexpr Vec2 kPlayUpperRight{-60.0f, -kTopControlsDepth - kPencilTurnRoom};
// Chosen with the win panel's layout: the NEXT button ends at 525 from the bottom and the ribbon
// at 430 from the top, so the region from 620 up to 490 below the top stays clear of both. Move
// one and the other has to follow.
constexpr Vec2 kWinLowerLeft{100.0f, 620.0f};
constexpr Vec2 kWinUpperRight{-100.0f, -490.0f};

// --- world ---
constexpr float kStartOrthographicSize = 70.0f;
constexpr Vec3 kLoadingOrigin{0.0f, 5000.0f, 0.0f}; // far from any level
constexpr Vec3 kEffectsOrigin{5000.0f, 0.0f, 0.0f}; // the confetti's own camera
constexpr float kLoadingPenHeight = 330.0f;         // canvas units
constexpr int kEffectsLayer = 8;                    // drawn by the confetti's camera only
constexpr int kMarkSortingOrder = 60;
constexpr int kCoolEffectSortingOrder = 300;

std::shared_ptr<eng::Sprite> RingSprite(Color ring, Color fill) {
    const int size = 64;
    auto t = std::make_shared<eng::Texture2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = Vec2::Distance({x + 0.5f, y + 0.5f}, {32.0f, 32.0f});
            Color c = Color::Clear();
            // Up to 24 pixels from the middle is fill, from there to 31 is ring, and the rest
            // stays clear.
            if (d < 31.0f) c = d > 24.0f ? ring : fill;
            // Softens the rim by distance: a pixel at 30.8 keeps 0.7 of its alpha, while one at
            // 30.5 or nearer keeps it all.
            const float edge = std::clamp(31.5f - d, 0.0f, 1.0f);
            c.a *= edge;
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return eng::Sprite::FromTexture(t, 64.0f / 5.0f); // five world units across
}

// Shared by every scene load: synthesis and rasterising take a while.
const GameSounds& Sounds() {
    // The music, and the sounds first needed at the first stroke, are made after the first frame by MusicMaker.
    static const GameSounds sounds = [] {
        GameSounds s = GameSounds::Create(false, true);
        // The queued call enters Sounds() again, so it must run after this initialiser has
        // returned: entering the initialisation of a static from within itself is undefined
        // behaviour. The index is captured by value because the loop has ended by then.
        for (int i = 0; i < GameSounds::kLaterCount; ++i) MusicMaker::Later([i] { Sounds().FillLater(i); });
        return s;
    }();
    return sounds;
}

const std::vector<std::string>& PraiseWords() {
    static const std::vector<std::string> words = PraiseWordSprites::DefaultWords();
    return words;
}

// Shared by every scene load too, but made one at a time when the effect asks.
std::shared_ptr<eng::Sprite> PraiseSprite(size_t i) {
    // One slot per praise word, filled on the first request for it and kept for the life of the
    // program. A slot still null is tried again at the next request, and an index past the last
    // word gives null.
    static std::vector<std::shared_ptr<eng::Sprite>> made(PraiseWords().size());
    static const std::shared_ptr<eng::Font> font = [] {
        auto f = eng::Font::Load(eng::Font::DefaultPath());
        if (!f) eng::Log::Error("PraiseWordSprites: no font; praise words are shown as stars");
        return f;
    }();
    if (i >= made.size()) return nullptr;
    if (!made[i]) {
        const PraiseWordSprites::Style style;
        made[i] =
            font ? PraiseWordSprites::Word(PraiseWords()[i], *font, style, i) : PraiseWordSprites::StarBadge(style, i);
    }
    return made[i];
}

// --- interface building ---

GameObject* UiObject(const char* name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject* o = GameObject::Create(name, parent);
    // Both anchors are the same point, so size is the real size and position is the offset of the
    // object's centre from that point of the parent.
    eng::ui::Place(*o, anchor, anchor, {0.5f, 0.5f}, position, size);
    return o;
}

GameObject* Stretch(const char* name, GameObject* parent) {
    GameObject* o = GameObject::Create(name, parent);
    // Anchors in opposite corners and no extra size: the object covers its parent and follows it
    // when it is resized.
    eng::ui::Place(*o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    return o;
}

// A null sprite with a clear colour is a valid use here: it makes an invisible touch area.
// Decorations pass false for raycast, so that touches reach what lies behind them.
eng::Image* AddImage(GameObject* o, std::shared_ptr<eng::Sprite> sprite, Color color, bool raycast = true) {
    auto* image = o->AddComponent<eng::Image>();
    image->SetSprite(std::move(sprite));
    image->SetColor(color);
    image->raycastTarget = raycast;
    return image;
}

eng::Text* AddLabel(GameObject* parent, const char* name, const std::string& text, float size, Color color,
                    eng::TextAnchor alignment = eng::TextAnchor::MiddleCenter) {
    GameObject* o = Stretch(name, parent);
    auto* t = o->AddComponent<eng::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlignment(alignment);
    // A text longer than its box runs over the edge instead of breaking into a second line.
    t->SetWrapMode(eng::HorizontalWrapMode::Overflow);
    t->raycastTarget = false;
    return t;
}

// A soft shadow under a shape, drawn first so it sits behind.
void AddShadow(GameObject* parent, std::shared_ptr<eng::Sprite> sprite, Vec2 offset) {
    GameObject* o = Stretch("Shadow", parent);
    auto* rt = o->GetComponent<RectTransform>();
    rt->anchoredPosition = offset;
    AddImage(o, std::move(sprite), kShadow, false);
}

eng::Button* AddButton(GameObject* o, std::function<void()> onClick, const std::shared_ptr<eng::AudioClip>& click) {
    auto* button = o->AddComponent<eng::Button>();
    auto* sound = o->AddComponent<ButtonClickSoundEffect>();
    sound->clip = click;
    eng::Ref<ButtonClickSoundEffect> soundRef(sound);
    // The sound is asked for before the action, so it has been requested even if the action hides
    // the panel the button is on. The sound goes through a Ref, which gives null once the
    // component is gone, and an empty action is skipped.
    button->onClick.AddListener([soundRef, fn = std::move(onClick)] {
        if (ButtonClickSoundEffect* s = soundRef.Get()) s->OnPointerClick();
        if (fn) fn();
    });
    return button;
}

// A rounded pill button with a label.
eng::Button* PillButton(GameObject* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
                        const std::string& label, float fontSize, Color fill, Color text, std::function<void()> onClick,
                        const std::shared_ptr<eng::AudioClip>& click) {
    GameObject* o = UiObject(name, parent, anchor, position, size);
    // The art is made at half size and shown twice as large. NEXT, at 640 by 170, gets a picture
    // of 320 by 85 with a radius of 42.5, half its height, which rounds the ends into half
    // circles.
    const int w = static_cast<int>(size.x * 0.5f), h = static_cast<int>(size.y * 0.5f);
    auto sprite = UiArt::RoundedRect(w, h, static_cast<float>(h) * 0.5f);
    AddShadow(o, sprite, {0, -10});
    // A child of its own, made after the shadow, so that the shadow is drawn first and the face
    // over it.
    GameObject* face = Stretch("Face", o);
    auto* image = AddImage(face, sprite, fill);
    AddLabel(face, "Label", label, fontSize, text);
    eng::Button* button = AddButton(o, std::move(onClick), click);
    // A press tints the face, not the clear image added to the button's own object below.
    button->targetGraphic.Reset(image);
    // The button itself takes the touch; its own rectangle needs a graphic to be hit.
    AddImage(o, nullptr, Color::Clear());
    return button;
}

template <class T>
std::function<void()> Call(eng::Ref<T> ref, void (T::*method)()) {
    // Bound through a Ref, so a click that comes after the target is gone does nothing. It fits
    // methods that take nothing and return nothing.
    return [ref, method] {
        if (T* t = ref.Get()) (t->*method)();
    };
}

// --- world building ---

eng::ParticleSystem* AddParticles(GameObject* o, int sortingOrder,
                                  std::shared_ptr<eng::Material> material = eng::ParticleSystem::DefaultMaterial()) {
    // The mesh filter and renderer go on before the particle system, so they are already there
    // should it look for them when it is added.
    o->AddComponent<eng::MeshFilter>();
    auto* renderer = o->AddComponent<eng::MeshRenderer>();
    renderer->sortingOrder = sortingOrder;
    renderer->SetSharedMaterial(std::move(material));
    return o->AddComponent<eng::ParticleSystem>();
}

// Paper strips for the confetti: a white bar half as tall as it is wide.
std::shared_ptr<eng::Material> ConfettiMaterial() {
    static const std::shared_ptr<eng::Material> material = [] {
        constexpr int kSize = 16;
        auto t = std::make_shared<eng::Texture2D>(kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Full inside the bar and falling to nothing over its edge. In y, rows 4 to 11 are
                // opaque, rows 3 and 12 lie 4.5 from the middle and get 0.5, and the rest get 0.
                // In x, only the first and last columns are half clear, so the strip is about 15
                // pixels by 9.
                const float edgeY = std::clamp(4.5f - std::abs(static_cast<float>(y) + 0.5f - 8.0f) + 0.5f, 0.0f, 1.0f);
                const float edgeX = std::clamp(7.5f - std::abs(static_cast<float>(x) + 0.5f - 8.0f) + 0.5f, 0.0f, 1.0f);
                t->SetPixel(x, y, Color::White().WithAlpha(edgeX * edgeY));
            }
        t->Apply();
        auto m = std::make_shared<eng::Material>("Sprite", "Confetti");
        m->SetTexture("_MainTex", t);
        return m;
    }();
    return material;
}

// The praise word grows from nothing to 1.18 at 0.18 s, settles at 1 by 0.32 s, holds until 1.05 s
// and has shrunk to 0.7 at 1.35 s. It begins to fade at 1.0 s and is gone at the end, rising 3
// units meanwhile. The empty path means the object with the player and "Word" its child, so that
// child's name in BuildCoolEffect must match.
std::shared_ptr<eng::AnimationClip> PraisePopClip() {
    auto clip = std::make_shared<eng::AnimationClip>();
    clip->name = "PraisePop";
    clip->SetCurve("", eng::AnimatedProperty::Scale,
                   eng::AnimationCurve({{0.0f, 0.0f, 0.0f, 9.0f},
                                        {0.18f, 1.18f, 0.0f, 0.0f},
                                        {0.32f, 1.0f, 0.0f, 0.0f},
                                        {1.05f, 1.0f, 0.0f, 0.0f},
                                        {1.35f, 0.7f, 0.0f, 0.0f}}));
    clip->SetCurve(
        "Word", eng::AnimatedProperty::Opacity,
        eng::AnimationCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}, {1.35f, 0.0f, 0.0f, 0.0f}}));
    clip->SetCurve("Word", eng::AnimatedProperty::PositionY, eng::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.35f, 3.0f));
    return clip;
}

CoolEffect* BuildCoolEffect() {
    GameObject* root = GameObject::Create("CoolEffect");
    // Off until the references at the end are set; this function switches its root on itself, as
    // the root is not in Build's list.
    root->SetActive(false);
    auto* effect = root->AddComponent<CoolEffect>();
    GameObject* word = GameObject::Create("Word", root);
    auto* wordRenderer = word->AddComponent<eng::SpriteRenderer>();
    wordRenderer->sortingOrder = kCoolEffectSortingOrder;
    // Starts clear, so no word is seen before the clip's opacity curve first runs.
    wordRenderer->SetColor(Color::White().WithAlpha(0.0f));
    auto* animation = root->AddComponent<eng::AnimationPlayer>();
    animation->clip = PraisePopClip();

    GameObject* fireworkObject = GameObject::Create("Firework", root);
    // Fireworks get order 298, the word's tail 299 and the word 300, so the particles stay behind
    // the letters.
    eng::ParticleSystem* firework = AddParticles(fireworkObject, kCoolEffectSortingOrder - 2);
    firework->duration = 0.5f;
    firework->bursts = {{0.0f, 36}};
    firework->shape = eng::ParticleEmitShape::Circle;
    firework->startSpeed = {14.0f, 30.0f};
    firework->startLifetime = {0.55f, 0.95f};
    firework->startSize = {1.0f, 2.2f};
    firework->startColor = kGold;
    firework->startColorB = {1.0f, 0.45f, 0.62f, 1.0f};
    firework->gravity = {0.0f, -28.0f, 0.0f};
    firework->drag = 1.6f;
    firework->simulationSpace = eng::ParticleSimulationSpace::World;
    firework->sizeOverLifetime = eng::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
    firework->colorOverLifetime = eng::ColorGradient::FadeOut(Color::White(), 0.6f);
    firework->maxParticles = 64;

    GameObject* tailObject = GameObject::Create("WordTail", root);
    eng::ParticleSystem* tail = AddParticles(tailObject, kCoolEffectSortingOrder - 1);
    tail->duration = 0.6f;
    tail->rateOverTime = 50.0f;
    tail->shape = eng::ParticleEmitShape::Circle;
    tail->shapeRadius = 6.0f;
    tail->startSpeed = {1.5f, 5.0f};
    tail->startLifetime = {0.4f, 0.8f};
    tail->startSize = {0.6f, 1.3f};
    tail->startColor = Color::White();
    tail->startColorB = {1.0f, 0.92f, 0.55f, 1.0f};
    tail->gravity = {0.0f, 6.0f, 0.0f};
    tail->colorOverLifetime = eng::ColorGradient::FadeOut(Color::White(), 0.4f);
    // At 50 a second for 0.6 s one play emits about 30 particles, and the firework's single burst
    // has 36, so neither reaches its cap of 64 in one play.
    tail->maxParticles = 64;

    effect->animation.Reset(animation);
    effect->pfxFirework.Reset(firework);
    effect->pfxWordTail.Reset(tail);
    effect->wordRenderer.Reset(wordRenderer);
    // Passed as a function, not as finished pictures, so a word is drawn when the effect first
    // asks for it. The count goes along so the effect knows which indexes it may ask for.
    effect->makePicture = PraiseSprite;
    effect->pictureCount = PraiseWords().size();
    root->SetActive(true);
    return effect;
}

LineMark* BuildLineMark(const char* name, Color ring, Color fill) {
    GameObject* o = GameObject::Create(name);
    auto* mark = o->AddComponent<LineMark>();
    GameObject* in = GameObject::Create("In", o);
    auto* sprite = in->AddComponent<eng::SpriteRenderer>();
    sprite->SetSprite(RingSprite(ring, fill));
    sprite->sortingOrder = kMarkSortingOrder;
    mark->motion.spriteRendererIn.Reset(sprite);
    // Showing takes a little longer than hiding, 0.35 against 0.3, and the curve below goes past
    // full size to 1.12 before it settles at 1, which gives a small bounce.
    mark->motion.showScaleDuration = 0.35f;
    mark->motion.fadeInDuration = 0.25f;
    mark->motion.hideScaleDuration = 0.3f;
    mark->motion.fadeOutDuration = 0.25f;
    mark->motion.showScaleCurve =
        eng::AnimationCurve({{0.0f, 0.0f, 0.0f, 3.2f}, {0.7f, 1.12f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    // The mark is returned switched off, so nothing shows until the mark is first switched on.
    o->SetActive(false);
    return mark;
}

// A confetti shower drawn by a camera of its own, so it stays put on screen
// however the play camera moves.
ParticleSystemGroup* BuildConfetti(GameObject* cameraObject) {
    cameraObject->transform.localPosition = kEffectsOrigin;
    auto* camera = cameraObject->AddComponent<eng::Camera>();
    camera->orthographicSize = 10.0f;
    // Nothing is cleared, so the confetti lands on top of the picture already drawn. Its depth of
    // 5 is below the interface camera's 10, which puts the interface over the confetti.
    camera->clearFlags = eng::CameraClear::Nothing;
    camera->depth = 5.0f;
    camera->isMain = false;
    camera->cullingMask = 1u << kEffectsLayer;

    auto* group = cameraObject->AddComponent<ParticleSystemGroup>();
    const Color colours[3][2] = {{{1.0f, 0.45f, 0.55f, 1.0f}, {1.0f, 0.8f, 0.25f, 1.0f}},
                                 {{0.35f, 0.7f, 1.0f, 1.0f}, {0.45f, 0.9f, 0.55f, 1.0f}},
                                 {{0.75f, 0.5f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.3f, 1.0f}}};
    for (int i = 0; i < 3; ++i) {
        GameObject* o = GameObject::Create("Confetti", cameraObject);
        o->layer = kEffectsLayer;
        // The camera sees 10 units up and down from its own place, so the emitters at 11.5 sit
        // just above the view. They stand at -5, 0 and 5, and a radius of 2.5 lets each cover its
        // own third without a gap.
        o->transform.localPosition = {(static_cast<float>(i) - 1.0f) * 5.0f, 11.5f, 0.0f};
        // Half a turn points the cone downwards.
        o->transform.localRotation = eng::Quaternion::FromZ(180.0f);
        eng::ParticleSystem* p = AddParticles(o, 500 + i, ConfettiMaterial());
        p->duration = 1.2f;
        p->bursts = {{0.0f, 30}, {0.35f, 20}};
        p->shape = eng::ParticleEmitShape::Cone;
        p->shapeAngle = 35.0f;
        p->shapeRadius = 2.5f;
        p->startSpeed = {3.0f, 9.0f};
        p->startLifetime = {2.2f, 3.4f};
        p->startSize = {0.45f, 0.8f};
        p->startRotation = {0.0f, 360.0f};
        p->angularVelocity = {-240.0f, 240.0f};
        p->startColor = colours[i][0];
        p->startColorB = colours[i][1];
        p->gravity = {0.0f, -4.0f, 0.0f};
        p->drag = 0.6f;
        p->randomVelocity = {2.0f, 0.5f, 0.0f};
        p->simulationSpace = eng::ParticleSimulationSpace::World;
        p->colorOverLifetime = eng::ColorGradient::FadeOut(Color::White(), 0.75f);
        // The two bursts make 30 + 20 = 50 particles, which fits under the cap even while all of
        // them are alive.
        p->maxParticles = 80;
        group->systems.emplace_back(p);
    }
    return group;
}

// A heart drawn in one stroke by the loading screen (about 60 units: 2.4 s at
// the loading speed).
std::vector<eng::SplinePoint> LoadingHeart() {
    using K = eng::SplinePointKind;
    constexpr float kScale = 0.75f;
    auto P = [](K kind, Vec2 p, Vec2 in, Vec2 out) {
        p *= kScale;
        in *= kScale;
        out *= kScale;
        return eng::SplinePoint{kind, {p.x, p.y, 0.0f}, {in.x, in.y, 0.0f}, {out.x, out.y, 0.0f}};
    };
    // The last point repeats the first, so the stroke ends where it began, at the lower tip.
    // Scaled by 0.75, the heart is 13.5 units wide between its outer points.
    return {
        P(K::Corner, {0.0f, -9.0f}, {0, 0}, {-4.0f, 4.0f}),
        P(K::Smooth, {-9.0f, 3.0f}, {0.0f, -4.0f}, {0.0f, 4.0f}),
        P(K::Smooth, {-4.5f, 7.5f}, {-3.0f, 0.0f}, {3.0f, 0.0f}),
        P(K::Corner, {0.0f, 4.0f}, {-1.5f, 2.5f}, {1.5f, 2.5f}),
        P(K::Smooth, {4.5f, 7.5f}, {-3.0f, 0.0f}, {3.0f, 0.0f}),
        P(K::Smooth, {9.0f, 3.0f}, {0.0f, 4.0f}, {0.0f, -4.0f}),
        P(K::Corner, {0.0f, -9.0f}, {4.0f, 4.0f}, {0, 0}),
    };
}

LoadingController* BuildLoading(eng::Camera* uiCamera) {
    GameObject* root = GameObject::Create("Loading");
    // Returned switched off, and not in Build's list of roots, so finishing the scene does not
    // bring the loading screen up. Script and PlayScene both get the controller.
    root->SetActive(false);
    auto* loading = root->AddComponent<LoadingController>();

    GameObject* cameraObject = GameObject::Create("Loading Camera", root);
    cameraObject->transform.localPosition = kLoadingOrigin;
    auto* camera = cameraObject->AddComponent<eng::Camera>();
    camera->orthographicSize = 15.0f;
    camera->backgroundColor = kPaper;
    // Above the play camera, the confetti's 5 and the interface's 10, so while it is on, the
    // loading screen covers them all.
    camera->depth = 50.0f;
    camera->isMain = false;

    GameObject* splineObject = GameObject::Create("Loading Spline", root);
    splineObject->transform.localPosition = kLoadingOrigin + Vec3{0.0f, 3.4f, 0.0f};
    auto* spline = splineObject->AddComponent<eng::Spline>();
    const auto heart = LoadingHeart();
    spline->SetPoints(heart, false);

    SubOutlineFactory::Settings strokeSettings;
    strokeSettings.lineWidth = 0.6f;
    strokeSettings.guideDotRadius = 0.17f;
    strokeSettings.guidePadding = 1.0f;
    strokeSettings.lineColor = kInk;
    strokeSettings.guideColor = kGuide;
    GameObject* strokeObject = SubOutlineFactory::CreateTemplate(strokeSettings).Instantiate(root);
    strokeObject->name = "Loading Stroke";
    auto* stroke = strokeObject->GetComponent<SubOutline>();

    GameObject* canvasObject = GameObject::Create("Loading Canvas", root);
    auto* canvas = canvasObject->AddComponent<eng::Canvas>();
    canvas->renderMode = eng::CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera.Reset(camera);
    canvas->scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = kReference;
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = 100;
    auto* canvasRect = eng::ui::Place(*canvasObject, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});

    GameObject* title = UiObject("Title", canvasObject, {0.5f, 0.0f}, {0.0f, 470.0f}, {900.0f, 160.0f});
    AddLabel(title, "Text", "Sketchbloom", 110.0f, kInk);
    GameObject* hint = UiObject("Hint", canvasObject, {0.5f, 0.0f}, {0.0f, 350.0f}, {900.0f, 80.0f});
    AddLabel(hint, "Text", "getting the pencils ready...", 44.0f, kInkSoft);

    GameObject* pen = GameObject::Create("Pen", canvasObject);
    auto penSprite = PencilFactory::LeaningSprite(-30.0f, kInk, 100.0f);
    // Solves the native size for the wanted height. With a sprite 100 pixels high and 100
    // reference pixels per unit this gives 100 * 100 / 330, about 30.3, and SetNativeSize then
    // arrives at 100 / 30.3 * 100 = 330 canvas units.
    penSprite->pixelsPerUnit = penSprite->rect.height * canvas->referencePixelsPerUnit / kLoadingPenHeight;
    // The rectangle takes the sprite's own pivot, so moving it places that point of the pen, not
    // the middle of the picture. The size of 100 by 100 is replaced by SetNativeSize below.
    auto* penRect = eng::ui::Place(*pen, {0, 0}, {0, 0}, penSprite->pivot, {}, {100, 100});
    auto* penImage = AddImage(pen, penSprite, Color::White(), false);
    penImage->SetNativeSize();

    loading->uiCamera.Reset(uiCamera);
    loading->loadingCamera.Reset(camera);
    loading->canvasRect.Reset(canvasRect);
    loading->penRect.Reset(penRect);
    loading->spline.Reset(spline);
    loading->subOutline.Reset(stroke);
    loading->color = kInk;
    return loading;
}

eng::Template MasterOutlineTemplate(const std::shared_ptr<eng::Material>& dotMaterial) {
    SubOutlineFactory::Settings s;
    // Round end dots, also under the decor line material, which keeps a sprite's own shape.
    s.dotSprite = eng::Sprite::FromTexture(eng::ProceduralTextures::RoundDot(64), 64.0f / s.lineWidth);
    s.lineColor = kInk;
    s.guideColor = kGuide;
    s.guideMaterial = dotMaterial;
    eng::Template stroke = SubOutlineFactory::CreateTemplate(s);
    // The stroke template is copied into the lambda, which runs for each outline made from this
    // template, after this function has returned.
    return eng::Template("MasterOutline", [stroke](GameObject& root) {
        root.AddComponent<MasterOutline>()->subOutlineTemplate = stroke;
    });
}

// --- the interface ---

void BuildTopBar(PlayScene& scene, GameObject* canvas, PlayUIController& ui, eng::Ref<Script> script,
                 const std::shared_ptr<eng::AudioClip>& click) {
    GameObject* top = GameObject::Create("Top", canvas);
    // The pivot is at the top edge, so the bar hangs 220 units down from the top of the canvas at
    // its full width.
    eng::ui::Place(*top, {0, 1}, {1, 1}, {0.5f, 1.0f}, {}, {0, kTopBarHeight});
    auto* group = top->AddComponent<eng::CanvasGroup>();
    ui.playTopCanvasGroup.Reset(group);

    GameObject* icon = GameObject::Create("Icon", top);
    eng::ui::Place(*icon, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {130.0f, -10.0f}, {120, 120});
    auto* iconImage = AddImage(icon, nullptr, Color::White(), false);
    iconImage->SetPreserveAspect(true);
    ui.iconImage.Reset(iconImage);

    GameObject* label = UiObject("Level", top, {0.5f, 0.5f}, {0.0f, -10.0f}, {600, 120});
    ui.textLevel.Reset(AddLabel(label, "Text", "LEVEL 1", 78.0f, kInk));

    GameObject* back = UiObject("Back", top, {1, 0.5f}, {-120.0f, -10.0f}, {140, 140});
    AddShadow(back, UiArt::Disc(140), {0, -8});
    auto* face = AddImage(back, UiArt::Disc(140), Color::White());
    AddLabel(back, "Glyph", "\xE2\x86\xBA", 84.0f, kInk); // anticlockwise arrow
    eng::Button* backButton = AddButton(back, Call(script, &Script::BackToPreviewStage), click);
    // The disc is the graphic that shows the press.
    backButton->targetGraphic.Reset(face);
    scene.backButton.Reset(backButton);
}

// A small round button just under a top corner of the bar, so it fades with it;
// `inward` counts the buttons already in that corner.
eng::Button* CornerButton(GameObject* top, const char* name, bool left, const char* glyph,
                          std::function<void()> onClick, const std::shared_ptr<eng::AudioClip>& click, int inward = 0) {
    // A button takes 120 units and a gap of 30, so each one already in the corner moves the next
    // in by 150. On the left, Settings is centred at 90 and Gallery, with inward 1, at 240. On the
    // right the same distances count from the other edge.
    const float step = static_cast<float>(inward) * (kCornerButtonSize + 30.0f);
    const float x = left ? 30.0f + kCornerButtonSize * 0.5f + step : -30.0f - kCornerButtonSize * 0.5f - step;
    // Anchored to the foot of the bar: the centre lies 70 below it, so the button starts 10 units
    // under the bar.
    GameObject* o = UiObject(name, top, {left ? 0.0f : 1.0f, 0.0f}, {x, -kCornerButtonSize * 0.5f - 10.0f},
                             {kCornerButtonSize, kCornerButtonSize});
    const int size = static_cast<int>(kCornerButtonSize);
    AddShadow(o, UiArt::Disc(size), {0, -6});
    auto* face = AddImage(o, UiArt::Disc(size), Color::White());
    AddLabel(o, "Glyph", glyph, 62.0f, kInk);
    eng::Button* button = AddButton(o, std::move(onClick), click);
    button->targetGraphic.Reset(face);
    return button;
}

// The buttons among `parent`'s children in the rounded shape of the rest of the screen.
void RoundButtons(GameObject& parent) {
    for (size_t i = 0; i < parent.ChildCount(); ++i) {
        GameObject* child = parent.GetChild(i);
        auto* image = child->GetComponent<eng::Image>();
        const auto* rect = child->GetComponent<RectTransform>();
        // Looks at direct children only, and skips those without a button, an image or a
        // rectangle. The size below comes from sizeDelta, which is the real size only for a button
        // whose anchors meet. A button 100 high gets art 50 high with a radius of 25, so its ends
        // are round.
        if (!child->GetComponent<eng::Button>() || !image || !rect) continue;
        const Vec2 size = rect->sizeDelta;
        image->SetSprite(
            UiArt::RoundedRect(static_cast<int>(size.x * 0.5f), static_cast<int>(size.y * 0.5f), size.y * 0.25f));
    }
}

// Gives a panel's box and its buttons the rounded shapes of the rest of the screen.
void RoundPanel(eng::Component& panel, const eng::Canvas& canvas) {
    // Found by name: a panel without a child called "Box" is left as it was, its buttons included.
    GameObject* box = panel.gameObject().FindChild("Box");
    if (!box) return;
    auto* image = box->GetComponent<eng::Image>();
    const auto* rect = box->GetComponent<RectTransform>();
    if (image && rect) {
        // Drawn at half size and shown twice as large, like every panel, with corners of 22 pixels.
        constexpr float kRadius = 22.0f;
        // With both anchors on one point sizeDelta is the box's size. Otherwise it is the
        // difference from the parent's, which says nothing about how large the art should be.
        if (rect->anchorMin == rect->anchorMax) {
            const Vec2 size = rect->sizeDelta;
            image->SetSprite(
                UiArt::RoundedRect(static_cast<int>(size.x * 0.5f), static_cast<int>(size.y * 0.5f), kRadius));
        } else {
            // A box that stretches with the screen: the corners keep their size, the rest stretches.
            const auto art = UiArt::RoundedRect(static_cast<int>(kRadius) * 3, static_cast<int>(kRadius) * 3, kRadius);
            // A copy is changed, so the sprite that UiArt returned keeps its own scale and border.
            auto sliced = std::make_shared<eng::Sprite>(*art);
            // Half the canvas's density shows the art twice as large: at 100 reference pixels per
            // unit the sprite gets 50, and a 22 pixel corner covers 22 / 50 * 100 = 44 units, as
            // it does on the fixed boxes.
            sliced->pixelsPerUnit = canvas.referencePixelsPerUnit * 0.5f;
            sliced->border = {kRadius, kRadius, kRadius, kRadius};
            image->SetSprite(std::move(sliced));
            image->SetSliced(true);
        }
    }
    RoundButtons(*box);
}

void BuildPanels(PlayScene& scene, GameObject* canvas, Script& script, const std::shared_ptr<eng::AudioClip>& click) {
    SettingsUIController* settings = SettingsUIController::Create(*canvas, click);
    SkinPopup* skins = SkinPopup::Create(*canvas, click);
    const eng::Canvas& screen = *canvas->GetComponent<eng::Canvas>();
    RoundPanel(*settings, screen);
    RoundPanel(*skins, screen);
    scene.settingsPanel.Reset(settings);
    scene.skinPopup.Reset(skins);
    script.skinPopup.Reset(skins);

    // Reads the top bar through scene.playUI, so BuildTopBar must have run and playUI must be set.
    // As children of the bar's group, the corner buttons fade along with it.
    GameObject* top = &scene.playUI->playTopCanvasGroup->gameObject();
    scene.settingsButton.Reset(CornerButton(top, "Settings", true, "\xE2\x9A\x99", // gear
                                            Call(eng::Ref<SettingsUIController>(settings), &SettingsUIController::Show),
                                            click));
    scene.skinButton.Reset(CornerButton(top, "PenSet", false, "\xE2\x9C\x8E", // pencil
                                        Call(eng::Ref<SkinPopup>(skins), &SkinPopup::Show), click));
    GalleryPanel* gallery = GalleryPanel::Create(*canvas, click);
    RoundPanel(*gallery, screen);
    if (GameObject* viewer = gallery->gameObject().FindChild("Viewer")) RoundButtons(*viewer);
    scene.galleryPanel.Reset(gallery);
    scene.galleryButton.Reset(CornerButton(top, "Gallery", true, "\xE2\x96\xA6", // a square of small squares
                                           Call(eng::Ref<GalleryPanel>(gallery), &GalleryPanel::Show), click, 1));
}

void BuildColorButtons(PlayScene& scene, GameObject* canvas, PlayUIController& ui,
                       const std::shared_ptr<eng::AudioClip>& click) {
    GameObject* row = GameObject::Create("ColorButtons", canvas);
    eng::ui::Place(*row, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, kButtonRowY}, {900, 240});
    auto* group = row->AddComponent<eng::CanvasGroup>();
    // The row starts both clear and switched off, so showing it takes two steps: switching it on
    // and raising the alpha.
    group->alpha = 0.0f;
    ui.colorButtonsCanvasGroup.Reset(group);
    eng::Ref<PlayUIController> uiRef(&ui);
    for (int i = 0; i < 3; ++i) {
        // Centres at -260, 0 and 260; with buttons 190 wide the row needs 710 of its 900 units.
        GameObject* slot =
            UiObject("Color", row, {0.5f, 0.5f}, {(static_cast<float>(i) - 1.0f) * kColorButtonSpacing, 0.0f},
                     {kColorButtonSize, kColorButtonSize});
        AddShadow(slot, UiArt::Disc(static_cast<int>(kColorButtonSize)), {0, -10});
        auto* image = AddImage(slot, UiArt::Disc(static_cast<int>(kColorButtonSize)), Color::White());
        GameObject* ring = Stretch("Ring", slot);
        AddImage(ring, UiArt::Ring(static_cast<int>(kColorButtonSize), 12.0f), Color::White(), false);
        // The listener keeps its own copy of i, so the buttons report 0, 1 and 2 to ChooseColor.
        // The images are stored below in the same order, so the colour shown and the index chosen
        // belong together.
        eng::Button* button = AddButton(
            slot,
            [uiRef, i] {
                if (PlayUIController* u = uiRef.Get()) u->ChooseColor(i);
            },
            click);
        button->targetGraphic.Reset(image);
        scene.colorButtons[static_cast<size_t>(i)].Reset(button);
        (i == 0 ? ui.imageColorButtonA : i == 1 ? ui.imageColorButtonB : ui.imageColorButtonC).Reset(image);
    }
    row->SetActive(false);

    // Centred on the same spot as the colour row, so showing both at once would lay the badge over
    // the middle colour. Like the row it starts clear and switched off.
    GameObject* done = UiObject("Done", canvas, {0.5f, 0.0f}, {0.0f, kButtonRowY}, {210, 210});
    auto* doneImage = AddImage(done, UiArt::DoneBadge(210, kAccent), Color::White().WithAlpha(0.0f));
    eng::Button* doneButton = AddButton(
        done,
        [uiRef] {
            if (PlayUIController* u = uiRef.Get()) u->ColorDrawDone();
        },
        click);
    doneButton->transition = eng::SelectableTransition::None;
    ui.drawColorDoneButton.Reset(doneImage);
    scene.doneButton.Reset(doneButton);
    done->SetActive(false);
}

void BuildWinPanel(PlayScene& scene, GameObject* canvas, PlayUIController& ui,
                   const std::shared_ptr<eng::AudioClip>& click, const GameSounds& sounds) {
    GameObject* panel = Stretch("LevelCompleted", canvas);
    ui.levelCompletedPanel.Reset(panel);
    eng::Ref<PlayUIController> uiRef(&ui);

    GameObject* top = Stretch("Top", panel);
    // Top and bottom have a group each, so the ribbon and the buttons can be faded at different
    // times.
    ui.levelCompletedTopCanvasGroup.Reset(top->AddComponent<eng::CanvasGroup>());
    GameObject* ribbon = UiObject("Ribbon", top, {0.5f, 1.0f}, {0.0f, -330.0f}, {860, 200});
    auto ribbonSprite = UiArt::RoundedRect(430, 100, 50.0f);
    AddShadow(ribbon, ribbonSprite, {0, -12});
    AddImage(ribbon, ribbonSprite, kWarm, false);
    AddLabel(ribbon, "Title", "WELL DONE!", 104.0f, Color::White());

    GameObject* bottom = Stretch("Bottom", panel);
    ui.levelCompletedBottomCanvasGroup.Reset(bottom->AddComponent<eng::CanvasGroup>());
    // NEXT spans 355 to 525 units from the bottom and REPLAY 185 to 315, which leaves 40 between
    // them and keeps both above the 150 unit banner.
    scene.nextButton.Reset(PillButton(
        bottom, "Next", {0.5f, 0.0f}, {0.0f, 440.0f}, {640, 170}, "NEXT", 80.0f, kAccent, Color::White(),
        [uiRef] {
            if (PlayUIController* u = uiRef.Get()) u->NextLevel();
        },
        click));
    scene.replayButton.Reset(PillButton(
        bottom, "Replay", {0.5f, 0.0f}, {0.0f, 250.0f}, {440, 130}, "\xE2\x86\xBA  REPLAY", 56.0f, Color::White(), kInk,
        [uiRef] {
            if (PlayUIController* u = uiRef.Get()) u->ReplayLevel();
        },
        click));

    auto* sound = panel->AddComponent<eng::AudioSource>();
    // Without this, switching the panel on could start the sound by itself; it is left to the
    // controller, which gets the source below.
    sound->playOnAwake = false;
    sound->clip = sounds.win;
    sound->outputAudioMixerGroup = AudioMaster::GetInstance().GetAudioMixerGroup(AudioGroup::Effect);
    ui.levelCompleteSFX.Reset(sound);
    panel->SetActive(false);
}

// The first level's hint bubble: a pointing hand and a short line, moved
// beside the pencil by its component. Touches pass through it.
FirstLevelHint* BuildFirstLevelHint(GameObject* canvas, Script& script, eng::Camera* camera) {
    GameObject* root = Stretch("FirstLevelHint", canvas);
    auto* hint = root->AddComponent<FirstLevelHint>();
    GameObject* bubble = UiObject("Bubble", root, {0.5f, 0.5f}, {}, {440, 120});
    auto sprite = UiArt::RoundedRect(220, 60, 30.0f);
    AddShadow(bubble, sprite, {0, -8});
    AddImage(bubble, sprite, Color::White(), false);
    GameObject* hand = UiObject("Hand", bubble, {0.5f, 0.5f}, {}, {90, 100});
    AddLabel(hand, "Glyph", "\xE2\x98\x9D", 68.0f, kWarm); // a hand pointing up
    // Moved 36 units to the right of the middle, to leave the bubble's left end to the hand. The
    // hand's own place is set in FirstLevelHint::Place.
    GameObject* line = UiObject("Line", bubble, {0.5f, 0.5f}, {36.0f, 0.0f}, {340, 100});
    eng::Text* text = AddLabel(line, "Text", FirstLevelHint::kDrawText, 46.0f, kInk);
    hint->script.Reset(&script);
    hint->worldCamera.Reset(camera);
    hint->area.Reset(root->GetComponent<RectTransform>());
    hint->bubble.Reset(bubble->GetComponent<RectTransform>());
    hint->group.Reset(bubble->AddComponent<eng::CanvasGroup>());
    hint->group->blocksRaycasts = false;
    hint->label.Reset(text);
    hint->hand.Reset(hand->GetComponent<RectTransform>());
    // Keeps the bubble off the banner's 150 units below and the 350 units of controls above; Place
    // reads both reserves each time it runs.
    hint->bottomReserve = AdTestPanel::kBannerHeight;
    hint->topReserve = kTopControlsDepth;
    bubble->SetActive(false);
    return hint;
}

RatePopup* BuildRatePopup(PlayScene& scene, GameObject* canvas, const std::shared_ptr<eng::AudioClip>& click,
                          const std::string& storePageLink) {
    GameObject* blocker = Stretch("RatePopup", canvas);
    // The shade behind the panel takes the touches meant for the picture.
    AddImage(blocker, nullptr, Color{0.1f, 0.1f, 0.14f, 0.35f});
    auto* group = blocker->AddComponent<eng::CanvasGroup>();
    auto* popup = blocker->AddComponent<RatePopup>();
    popup->storePageLink = storePageLink;
    popup->canvasGroup.Reset(group);

    GameObject* panel = UiObject("Panel", blocker, {0.5f, 0.5f}, {0.0f, 80.0f}, {880, 700});
    popup->rect.Reset(panel->GetComponent<RectTransform>());
    auto panelSprite = UiArt::RoundedRect(220, 175, 22.0f);
    AddShadow(panel, panelSprite, {0, -14});
    AddImage(panel, panelSprite, Color::White());
    GameObject* title = UiObject("Title", panel, {0.5f, 1.0f}, {0.0f, -110.0f}, {800, 100});
    AddLabel(title, "Text", "Enjoying the game?", 66.0f, kInk);
    GameObject* sub = UiObject("Subtitle", panel, {0.5f, 1.0f}, {0.0f, -190.0f}, {800, 70});
    AddLabel(sub, "Text", "Tap a star to rate it", 42.0f, kInkSoft);

    eng::Ref<RatePopup> ref(popup);
    for (int i = 0; i < RatePopup::kStarCount; ++i) {
        // Stars stand 150 apart around the middle one, from -300 to 300. With slots 140 wide they
        // reach 370 to each side, inside the panel's 440.
        GameObject* slot =
            UiObject("Star", panel, {0.5f, 0.5f}, {(static_cast<float>(i) - 2.0f) * 150.0f, 10.0f}, {140, 140});
        // Both star pictures let touches through, so this clear image is what makes the slot, and
        // with it the button, hittable.
        AddImage(slot, nullptr, Color::Clear()); // the slot's touch area
        GameObject* gray = Stretch("Gray", slot);
        popup->imagesStarGray[static_cast<size_t>(i)].Reset(AddImage(gray, UiArt::Star(140), kStarGray, false));
        GameObject* gold = Stretch("Gold", slot);
        popup->imagesStarGold[static_cast<size_t>(i)].Reset(AddImage(gold, UiArt::Star(140), kGold, false));
        // The gray star stays on underneath; a gold one covers it when it is switched on.
        gold->SetActive(false);
        // Ratings count from 1 while the slots count from 0: the first star gives 1, the last one
        // kStarCount.
        const int stars = i + 1;
        eng::Button* button = AddButton(
            slot,
            [ref, stars] {
                if (RatePopup* p = ref.Get()) p->SelectStar(stars);
            },
            click);
        button->transition = eng::SelectableTransition::None;
        scene.starButtons[static_cast<size_t>(i)].Reset(button);
    }
    scene.rateLaterButton.Reset(PillButton(panel, "Later", {0.5f, 0.0f}, {-190.0f, 120.0f}, {330, 120}, "NOT NOW",
                                           46.0f, Color{0.93f, 0.93f, 0.95f, 1.0f}, kInk, Call(ref, &RatePopup::Close),
                                           click));
    scene.rateSubmitButton.Reset(PillButton(panel, "Submit", {0.5f, 0.0f}, {190.0f, 120.0f}, {330, 120}, "SUBMIT",
                                            46.0f, kAccent, Color::White(), Call(ref, &RatePopup::Submit), click));
    blocker->SetActive(false);
    return popup;
}

void BuildDebugOverlay(PlayScene& scene, GameObject* canvas, Script& script,
                       const std::shared_ptr<eng::AudioClip>& click) {
    GameObject* overlay = GameObject::Create("DebugOverlay", canvas);
    // Starts at x = 90 + 240 + 30 = 360, to the right of the second left corner button, which ends
    // at 300, and 20 units below the top bar.
    eng::ui::Place(*overlay, {0, 1}, {0, 1}, {0, 1}, {90.0f + 2.0f * kCornerButtonSize + 30.0f, -kTopBarHeight - 20.0f},
                   {620, 150});
    AddImage(overlay, UiArt::RoundedRect(155, 38, 12.0f), Color{0.12f, 0.13f, 0.18f, 0.85f});
    GameObject* caption = GameObject::Create("Caption", overlay);
    eng::ui::Place(*caption, {0, 1}, {1, 1}, {0.5f, 1.0f}, {0, -6}, {-40, 40});
    AddLabel(caption, "Text", "level jump (F1 hides)", 28.0f, {0.75f, 0.78f, 0.85f, 1.0f}, eng::TextAnchor::MiddleLeft);

    GameObject* field = GameObject::Create("LevelField", overlay);
    eng::ui::Place(*field, {0, 0}, {0, 0}, {0, 0}, {20, 18}, {380, 80});
    auto* fieldImage = AddImage(field, UiArt::RoundedRect(95, 20, 8.0f), Color::White());
    auto* input = field->AddComponent<eng::InputField>();
    input->targetGraphic.Reset(fieldImage);
    // Nine digits give at most 999,999,999, which still fits a 32-bit int; ten digits might not.
    input->characterLimit = 9;
    eng::Text* text = AddLabel(field, "Text", "", 44.0f, kInk, eng::TextAnchor::MiddleLeft);
    text->GetRectTransform()->Stretch({18, 0}, {18, 0});
    eng::Text* placeholder = AddLabel(field, "Placeholder", "level number", 38.0f, kGuide, eng::TextAnchor::MiddleLeft);
    placeholder->GetRectTransform()->Stretch({18, 0}, {18, 0});
    input->textComponent.Reset(text);
    input->placeholder.Reset(placeholder);

    eng::Ref<Script> scriptRef(&script);
    scene.levelJumpButton.Reset(PillButton(overlay, "Go", {0, 0}, {500.0f, 58.0f}, {180, 80}, "GO", 44.0f, kAccent,
                                           Color::White(), Call(scriptRef, &Script::HackLevel), click));
    // GO calls HackLevel on the script, so the script needs the same field that the overlay shows.
    script.input.Reset(input);
    scene.levelField.Reset(input);
    scene.debugOverlay.Reset(overlay);
    // The setting only gives the state at the start; F1 flips it later in PlayScene::Update.
    overlay->SetActive(scene.settings.debugOverlay);
}

} // namespace

// --- PlayScene ---

bool PlayScene::LoadLevels(const std::string& cataloguePath, Settings& settings, std::string& error) {
    // Only the list now: each level file is read when its level is first played.
    LevelCatalogueReader::Result result = LevelCatalogueReader::ReadFile(cataloguePath, false);
    std::vector<std::string> files;
    for (const std::string& f : result.files)
        if (std::filesystem::is_regular_file(f)) files.push_back(f);
    // Two ways to get here: the catalogue itself did not read, and its own error is passed on, or
    // it read but none of the files it names exists.
    if (files.empty()) {
        error = result.ok() ? cataloguePath + ": the catalogue lists no level" : result.error;
        return false;
    }
    auto levels = std::make_shared<LevelCollection>(LevelCollection::FromFiles(std::move(files), cataloguePath));
    // The game starts while some level reads: read files until one does (the first, as a rule).
    std::string faults;
    // Collects a message for each level that would not read on the way to the first good one.
    // These messages are logged below if a level was found, and become the error if none was.
    const bool any = levels->ReadUntilOneReads(faults);
    if (!any) {
        error = result.ok() ? faults : result.error + "\n" + faults;
        return false;
    }
    // A fault in the catalogue or in a level file costs that entry, not the game.
    const std::string logged = result.ok() ? faults : faults.empty() ? result.error : result.error + "\n" + faults;
    // Logs one line at a time. For "a\nb" the first turn takes 0 to 1 and goes on at 2; the second
    // finds no further break, so min() ends it at the length, 3. An empty text logs nothing.
    for (size_t start = 0; start < logged.size();) {
        const size_t end = std::min(logged.find('\n', start), logged.size());
        eng::Log::Error(logged.substr(start, end - start));
        start = end + 1;
    }
    // Set only on success: a call that returns false leaves the caller's settings as they were and
    // fills error instead.
    settings.levels = std::move(levels);
    return true;
}

void PlayScene::Register(eng::Engine& engine, Settings settings) {
    // The game's shaders, before the first frame draws them.
    AreaShaders::Register();
    OutlineShaders::Register();
    // The settings are captured by value, because the builder runs again for later loads of the
    // scene, when the caller's copy may be gone. The levels inside are held by a shared pointer,
    // so the loads share one collection.
    const int index = engine.AddScene([settings](eng::Engine& e) { Build(e, settings); });
    engine.LoadScene(index);
}

PlayScene* PlayScene::Find(eng::Engine& engine) { return engine.FindObjectOfType<PlayScene>(); }

void PlayScene::SetDebugOverlayVisible(bool visible) {
    if (GameObject* o = debugOverlay.Get()) o->SetActive(visible);
}

bool PlayScene::IsDebugOverlayVisible() const {
    const GameObject* o = debugOverlay.Get();
    return o && o->ActiveSelf();
}

void PlayScene::Update() {
    if (eng::Input::Get().GetKeyDown(eng::KeyCode::F1)) SetDebugOverlayVisible(!IsDebugOverlayVisible());
    // The interface art not on the first frame is drawn a little a frame after it (else at first sight).
    if (firstFrameDone) UiArt::PaintSome(kArtPixelsPerFrame);
    // Set after the test, so the first update paints nothing and the first frame is not held up by
    // it.
    firstFrameDone = true;
}

// Order matters in several places here: the interface camera comes before the canvas, the top bar
// before the corner buttons, and the click sound before whatever plays it.
PlayScene* PlayScene::Build(eng::Engine& engine, const Settings& settings) {
    const GameSounds& sounds = Sounds();
    AudioMaster& audio = AudioMaster::GetInstance();
    const auto musicGroup = audio.GetAudioMixerGroup(AudioGroup::Music);
    const auto effectGroup = audio.GetAudioMixerGroup(AudioGroup::Effect);
    const auto& click = sounds.buttonClick;

    // Everything is built under switched-off roots and woken at the end, so no
    // component wakes before the references it needs are set.
    std::vector<GameObject*> roots;
    // Objects made through this helper are remembered and switched on together at the end.
    // Something made without a parent in another way, such as the line marks or the loading
    // screen, is not in the list and keeps the state its builder gave it.
    auto Root = [&roots, &engine](const char* name) {
        GameObject* o = engine.CreateObject(name);
        o->SetActive(false);
        roots.push_back(o);
        return o;
    };

    GameObject* sceneRoot = Root("PlayScene");
    auto* scene = sceneRoot->AddComponent<PlayScene>();
    // Copied before the interface is built, because BuildDebugOverlay reads the overlay setting
    // from the scene.
    scene->settings = settings;

    GameObject* serialize = Root("SerializeEventHandler");
    serialize->AddComponent<SerializeEventHandler>(false);

    if (settings.startServices) {
        // Each service is made only if it does not exist yet, so loading the scene again does not
        // add a second one.
        if (!AdManager::IsInstanceExisting()) AdManager::Instance();
        if (!TrackerController::Instance()) engine.CreateObject("TrackerController")->AddComponent<TrackerController>();
    }
    // Called on each build: it returns the panel left from an earlier load or makes it, and in
    // both cases hands it to the mediation service now in place.
    scene->adPanel.Reset(AdTestPanel::Ensure(engine));

    // Sounds.
    GameObject* audioRoot = Root("Audio");
    auto* music = audioRoot->AddComponent<eng::AudioSource>();
    music->clip = MusicMaker::Made();
    // On the first load the music may not have been made yet. The clip is then null, and a
    // MusicMaker is added and given the source; otherwise the finished clip is used at once.
    if (!music->clip) audioRoot->AddComponent<MusicMaker>()->source.Reset(music);
    music->loop = true;
    music->playOnAwake = false;
    music->volume = 0.55f;
    music->outputAudioMixerGroup = musicGroup;
    GameObject* popObject = GameObject::Create("Pop", audioRoot);
    auto* pop = popObject->AddComponent<eng::AudioSource>();
    // This source keeps one fixed clip, while the interface source below is left without one and
    // is given to OneShotUIAudioHandler.
    pop->clip = sounds.pop;
    pop->playOnAwake = false;
    pop->outputAudioMixerGroup = effectGroup;
    GameObject* uiSoundObject = GameObject::Create("UISound", audioRoot);
    auto* uiSound = uiSoundObject->AddComponent<eng::AudioSource>();
    uiSound->playOnAwake = false;
    uiSound->outputAudioMixerGroup = effectGroup;
    uiSoundObject->AddComponent<OneShotUIAudioHandler>()->audioSource.Reset(uiSound);

    // Cameras.
    GameObject* rig = Root("CameraRig");
    auto* motion = rig->AddComponent<CameraMotion>();
    GameObject* cameraObject = GameObject::Create("Main Camera", rig);
    auto* camera = cameraObject->AddComponent<eng::Camera>();
    camera->orthographicSize = kStartOrthographicSize;
    camera->backgroundColor = kPaper;
    camera->isMain = true;
    // All layers but number 8, so confetti is left to its own camera. Without this the play camera
    // could draw it a second time if its view ever reached that place.
    camera->cullingMask = ~(1u << kEffectsLayer);
    motion->camera.Reset(camera);
    // The limits come from LevelFrame, so the camera's motion and the framing of levels work with
    // the same range.
    motion->minOrthographicSize = LevelFrame::kMinOrthographicSize;
    motion->maxOrthographicSize = LevelFrame::kMaxOrthographicSize;
    motion->maxHorizontalTranslate = LevelFrame::kMaxHorizontalTranslate;
    motion->maxVerticalTranslate = LevelFrame::kMaxVerticalTranslate;
    scene->mainCamera.Reset(camera);

    GameObject* uiCameraObject = Root("UI Camera");
    auto* uiCamera = uiCameraObject->AddComponent<eng::Camera>();
    // Draws no layer of the world and clears nothing; it is there to carry the canvas, which is
    // set to it below.
    uiCamera->cullingMask = 0;
    uiCamera->clearFlags = eng::CameraClear::Nothing;
    uiCamera->depth = 10.0f;
    uiCamera->isMain = false;
    scene->uiCamera.Reset(uiCamera);

    // The play canvas, drawn over the interface camera so the loading screen can switch it off.
    GameObject* canvasObject = Root("Canvas");
    auto* canvas = canvasObject->AddComponent<eng::Canvas>();
    canvas->renderMode = eng::CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera.Reset(uiCamera);
    canvas->scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = kReference;
    canvas->matchWidthOrHeight = 0.5f;
    auto* canvasRect = eng::ui::Place(*canvasObject, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    scene->canvas.Reset(canvas);

    auto Marker = [canvasObject](const char* name, Vec2 anchor, Vec2 position) {
        GameObject* o = GameObject::Create(name, canvasObject);
        // The markers hang on the canvas corners, so the regions they span follow the shape of the
        // screen. P1 and P2 are opposite corners of the play region, P3 and P4 of the win region;
        // only their positions matter, not their 10 by 10 size.
        return eng::ui::Place(*o, anchor, anchor, {0.5f, 0.5f}, position, {10, 10});
    };
    motion->canvasRect.Reset(canvasRect);
    motion->p1Rect.Reset(Marker("P1", {0, 0}, kPlayLowerLeft));
    motion->p2Rect.Reset(Marker("P2", {1, 1}, kPlayUpperRight));
    motion->p3Rect.Reset(Marker("P3", {0, 0}, kWinLowerLeft));
    motion->p4Rect.Reset(Marker("P4", {1, 1}, kWinUpperRight));

    // The controller.
    GameObject* controllerObject = Root("GameController");
    auto* script = controllerObject->AddComponent<Script>();
    eng::Ref<Script> scriptRef(script);
    script->pictureCapture.Reset(controllerObject->AddComponent<PictureCapture>());
    scene->script.Reset(script);

    auto* ui = canvasObject->AddComponent<PlayUIController>();
    scene->playUI.Reset(ui);
    // Must come before BuildPanels, which hangs the corner buttons on the top bar's group. The
    // order of these calls is also the order of the canvas's children, and so which part lies over
    // which.
    BuildTopBar(*scene, canvasObject, *ui, scriptRef, click);
    BuildColorButtons(*scene, canvasObject, *ui, click);
    BuildWinPanel(*scene, canvasObject, *ui, click, sounds);
    ui->confettiVFX.Reset(BuildConfetti(Root("Effects Camera")));
    scene->hint.Reset(BuildFirstLevelHint(canvasObject, *script, camera));
    RatePopup* rate = BuildRatePopup(*scene, canvasObject, click, settings.storePageLink);
    scene->ratePopup.Reset(rate);
    BuildDebugOverlay(*scene, canvasObject, *script, click);
    // Last, so an open panel lies over everything else on the canvas.
    BuildPanels(*scene, canvasObject, *script, click);

    // The pencil, the marks and the praise.
    PencilFactory::Settings pencilSettings;
    pencilSettings.lineClip = sounds.lineDraw;
    pencilSettings.colorClip = sounds.colorRub;
    pencilSettings.sfxGroup = effectGroup;
    pencilSettings.hideLocalPosition = {90.0f, -130.0f, 0.0f};
    PencilController* pencil = PencilFactory::Create(nullptr, pencilSettings);
    pencil->viewCamera.Reset(camera);
    GameObject* pencilRoom = GameObject::Create("PencilRoom", canvasObject);
    // The canvas less its top controls. The rectangle stretches with the canvas and its height is
    // cut by 350; as the pivot is at the bottom, the cut comes off the top, leaving 1570 of 1920
    // units.
    pencil->room.Reset(eng::ui::Place(*pencilRoom, {0, 0}, {1, 1}, {0.5f, 0.0f}, {}, {0.0f, -kTopControlsDepth}));
    // Made from the same settings as the pencil in use, so pencils created from the template get
    // the same clips, mixer group and hiding place.
    script->pencilTemplates = {PencilFactory::CreateTemplate(pencilSettings)};
    LineMark* startMark = BuildLineMark("StartLineMark", kAccent, Color{0.85f, 1.0f, 0.9f, 1.0f});
    LineMark* endMark = BuildLineMark("EndLineMark", kWarm, Color{1.0f, 0.93f, 0.85f, 1.0f});
    CoolEffect* cool = BuildCoolEffect();

    // Materials and templates.
    const int colorId = eng::Shader::PropertyToID("_Color");
    auto dotMaterial = std::make_shared<eng::Material>("Dot", "Outline Guide");
    dotMaterial->SetColor(colorId, kGuide);
    auto decorOutlineMaterial = std::make_shared<eng::Material>("OutlineDecor", "Decor Outline");
    decorOutlineMaterial->SetColor(colorId, kInk);
    auto decorSpriteMaterial = std::make_shared<eng::Material>("Sprite", "Decor Sprite");
    decorSpriteMaterial->SetColor(colorId, Color::White());
    // Made once and used twice: the script gets two of its materials, and the colour area template
    // below is created from the same assets.
    const ColorAreaTemplate::Assets areaAssets = ColorAreaTemplate::CreateAssets();

    script->cameraMotion.Reset(motion);
    script->mainCamera.Reset(camera);
    script->dotMaterial = dotMaterial;
    script->colorDrawMaterial = areaAssets.drawMaterial;
    script->textureDrawMaterial = areaAssets.tempDrawMaterial;
    script->decorOutlineMaterial = decorOutlineMaterial;
    script->decorSpriteMaterial = decorSpriteMaterial;
    script->pencilInstance.Reset(pencil);
    script->coolEffect.Reset(cool);
    // Shared with the settings, not rebuilt, so the scene works on the collection that LoadLevels
    // made.
    script->levelCollection = settings.levels;
    script->startLineMark.Reset(startMark);
    script->endLineMark.Reset(endMark);
    // Gets the very material the script holds as dotMaterial, so a change the script makes to it
    // shows on the guide dots of outlines from this template.
    script->masterOutlineTemplate = MasterOutlineTemplate(dotMaterial);
    script->colorAreaTemplate = ColorAreaTemplate::Create(areaAssets);
    script->musicSFX.Reset(music);
    script->popSFX.Reset(pop);
    script->playUIController.Reset(ui);
    script->ratePopup.Reset(rate);

    // Needs the interface camera, which the controller keeps so that the play canvas can be
    // switched off with it.
    LoadingController* loading = BuildLoading(uiCamera);
    script->loadingController.Reset(loading);
    scene->loading.Reset(loading);

    // Woken in the order they were made: the scene object first, then serialisation, audio, the
    // cameras, the canvas, the game controller and the confetti. It has to stay after all the
    // wiring above, because components may use those references as soon as they wake.
    for (GameObject* root : roots) root->SetActive(true);
    return scene;
}
