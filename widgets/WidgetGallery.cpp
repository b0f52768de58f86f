/*
 * Builds the whole colour picker scene in code, down to the ring and rainbow textures, which are
 * computed pixel by pixel. Build runs top to bottom: camera, canvas, square, slider, swatch and
 * readout, then the picker. Both channels get their own rect and a handle rect before the picker
 * is handed them. A colour change then passes through the picker's OnColorChanged to the swatch
 * and ShowReadout. The opening colour is set last, once these links exist.
 */
#include "widgets/WidgetGallery.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Color32.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"
#include "widgets/ColorPicker.h"
#include "widgets/HChannelSlider.h"
#include "widgets/SVChannelPicker.h"
#include "widgets/SubdividedImage.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

using eng::Color;
using eng::GameObject;
using eng::Vec2;
using eng::ui::Place;

namespace {

constexpr Color kPaper{0.96f, 0.95f, 0.92f, 1.0f};
constexpr Color kInk{0.23f, 0.20f, 0.27f, 1.0f};
constexpr Color kFrame{0.85f, 0.83f, 0.80f, 1.0f};
// Frames are their image's size plus 12 at the same centre, so this 480-wide square sits in a
// 492-wide frame with a 6-unit border all round.
constexpr Vec2 kSquareSize{480.0f, 480.0f};
constexpr Vec2 kSliderSize{480.0f, 48.0f};

// Position is an offset from the anchor point in the parent, by default its centre. raycastTarget
// keeps its default here, so a caller that wants the image ignored by the pointer must clear it.
eng::Image* AddImage(eng::Engine& engine, GameObject& parent, const char* name, Vec2 position, Vec2 size, Color color,
                     Vec2 anchor = {0.5f, 0.5f}) {
    GameObject* go = engine.CreateObject(name, &parent);
    Place(*go, anchor, position, size);
    auto* image = go->AddComponent<eng::Image>();
    image->SetColor(color);
    return image;
}

eng::Text* AddText(eng::Engine& engine, GameObject& parent, const char* name, std::string text, Vec2 position,
                   Vec2 size, float fontSize, eng::TextAnchor alignment, Vec2 anchor = {0.5f, 0.5f}) {
    GameObject* go = engine.CreateObject(name, &parent);
    Place(*go, anchor, position, size);
    auto* label = go->AddComponent<eng::Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(alignment);
    label->SetColor(kInk);
    label->raycastTarget = false;
    return label;
}

// Full hue across, left to right, as the slider reads it.
std::shared_ptr<eng::Sprite> RainbowSprite() {
    constexpr int width = 360;
    auto texture = std::make_shared<eng::Texture2D>(width, 1);
    for (int x = 0; x < width; ++x) {
        // The added half samples at the pixel's centre: x = 0 gives 0.5 degrees and x = 359 gives
        // 359.5, one degree per pixel.
        const double hue = (static_cast<double>(x) + 0.5) * 360.0 / width;
        texture->SetPixel(x, 0, ColorPicker::ConvertHsvToRgb(hue, 1.0, 1.0, 1.0));
    }
    texture->Apply();
    return eng::Sprite::FromTexture(texture);
}

// A white ring with a dark rim, for the square's handle.
std::shared_ptr<eng::Sprite> RingSprite() {
    constexpr int size = 64;
    auto texture = std::make_shared<eng::Texture2D>(size, size);
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
            // The clamps make one-pixel ramps that soften the edges. With c = 32, outer falls from
            // 1 at d = 30.5 to 0 at 31.5, and inner rises from 0 at 17.5 to 1 at 18.5.
            const float outer = eng::Mathf::Clamp01(c - 1.0f - d + 0.5f);
            const float inner = eng::Mathf::Clamp01(d - (c - 14.0f) + 0.5f);
            // Zero within 3.5 pixels of radius 24 and 1 from 4.5 away, so the Lerp gives an ink
            // band there with white on either side.
            const float rim = eng::Mathf::Clamp01(std::fabs(d - (c - 8.0f)) - 3.5f);
            const Color shade = Color::Lerp(kInk, Color::White(), rim);
            texture->SetPixel(x, y, shade.WithAlpha(outer * inner));
        }
    texture->Apply();
    return eng::Sprite::FromTexture(texture);
}

// "{H,S,V}" over "#RRGGBB", written in place: the readout changes on every
// drag frame.
void ShowReadout(eng::Text& readout, Color c) {
    char text[96];
    size_t n = ColorPicker::ConvertRgbToHsv(c).Format(text, sizeof text);
    // A length past the buffer is cut to 95, which leaves snprintf one byte, just enough for the
    // terminator.
    if (n >= sizeof text) n = sizeof text - 1;
    const eng::Color32 bytes = eng::Color32::From(c);
    const int hex = std::snprintf(text + n, sizeof text - n, "\n#%02X%02X%02X", bytes.r, bytes.g, bytes.b);
    // snprintf returns the length it wanted, not what fitted, so the sum is capped again. The hex
    // line is 8 characters: n = 20 becomes 28, while n = 95 stays 95.
    if (hex > 0) n = std::min(sizeof text - 1, n + static_cast<size_t>(hex));
    readout.SetText(std::string_view(text, n));
}

} // namespace

WidgetGallery WidgetGallery::Build(eng::Engine& engine) {
    engine.GetSystem<eng::EventSystem>();

    GameObject* cameraObject = engine.CreateObject("Main Camera");
    cameraObject->AddComponent<eng::Camera>()->backgroundColor = kPaper;

    GameObject* canvasObject = engine.CreateObject("Canvas");
    auto* canvas = canvasObject->AddComponent<eng::Canvas>();
    canvas->scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {720.0f, 1280.0f};
    canvas->matchWidthOrHeight = 0.5f;

    eng::Image* background = AddImage(engine, *canvasObject, "Background", {}, {}, kPaper);
    background->GetRectTransform()->Stretch();
    background->raycastTarget = false;
    AddText(engine, *canvasObject, "Title", "Colour picker", {0.0f, -90.0f}, {640.0f, 80.0f}, 52.0f,
            eng::TextAnchor::MiddleCenter, {0.5f, 1.0f});

    // The square: black along the bottom, white at the upper-left, the hue at
    // the upper-right.
    AddImage(engine, *canvasObject, "SquareFrame", {0.0f, 200.0f}, kSquareSize + Vec2{12.0f, 12.0f}, kFrame);
    GameObject* squareObject = engine.CreateObject("SVChannel", canvasObject);
    Place(*squareObject, {0.5f, 0.5f}, {0.0f, 200.0f}, kSquareSize);
    eng::Image* squareImage = squareObject->AddComponent<SubdividedImage>();
    auto* square = squareImage->gameObject().AddComponent<SVChannelPicker>();
    square->rect = squareImage->GetRectTransform();
    square->m_topLeftColor = Color::Black();
    square->m_topRightColor = Color::Black();
    square->m_bottomRightColor = Color::White();
    eng::Image* ring = AddImage(engine, squareImage->gameObject(), "Handle", {}, {44.0f, 44.0f}, Color::White());
    ring->SetSprite(RingSprite());
    // The ring lies over the square, so it is kept out of raycasts to leave the square as the
    // target beneath it.
    ring->raycastTarget = false;
    square->pointerRect = ring->GetRectTransform();

    AddImage(engine, *canvasObject, "HueFrame", {0.0f, -110.0f}, kSliderSize + Vec2{12.0f, 12.0f}, kFrame);
    eng::Image* hueImage = AddImage(engine, *canvasObject, "HChannel", {0.0f, -110.0f}, kSliderSize, Color::White());
    hueImage->SetSprite(RainbowSprite());
    auto* slider = hueImage->gameObject().AddComponent<HChannelSlider>();
    slider->rect = hueImage->GetRectTransform();
    // The bar is 20 taller than the 48-high slider, so it stands out 10 above and below. The white
    // inner piece is 10 smaller each way, leaving a 5-unit ink edge.
    eng::Image* bar = AddImage(engine, hueImage->gameObject(), "Handle", {}, {18.0f, 68.0f}, kInk);
    bar->raycastTarget = false;
    AddImage(engine, bar->gameObject(), "Inner", {}, {8.0f, 58.0f}, Color::White())->raycastTarget = false;
    slider->pointerRect = bar->GetRectTransform();

    WidgetGallery gallery;
    AddImage(engine, *canvasObject, "SwatchFrame", {-150.0f, -290.0f}, {172.0f, 132.0f}, kFrame);
    gallery.swatch = AddImage(engine, *canvasObject, "Swatch", {-150.0f, -290.0f}, {160.0f, 120.0f}, Color::White());
    gallery.swatch->raycastTarget = false;
    gallery.readout = AddText(engine, *canvasObject, "Readout", "", {100.0f, -290.0f}, {320.0f, 120.0f}, 28.0f,
                              eng::TextAnchor::MiddleLeft);
    // Keeps the readout to the one line break ShowReadout writes, even if a line is wider than
    // 320.
    gallery.readout->SetWrapMode(eng::HorizontalWrapMode::Overflow);

    GameObject* pickerObject = engine.CreateObject("ColorPicker", canvasObject);
    gallery.picker = pickerObject->AddComponent<ColorPicker>();
    gallery.picker->svChannel = square;
    gallery.picker->hChannel = slider;
    // The callback is kept by the picker after this function returns, so it captures its own Refs
    // by value rather than the local gallery, and tests each before use.
    const eng::Ref<eng::Image> swatch(gallery.swatch);
    const eng::Ref<eng::Text> readout(gallery.readout);
    gallery.picker->OnColorChanged = [swatch, readout](Color c) {
        if (swatch) swatch->SetColor(c);
        if (readout) ShowReadout(*readout, c);
    };
    gallery.picker->SetColor({0.95f, 0.55f, 0.25f, 1.0f});
    return gallery;
}

void BuildWidgetGallery(eng::Engine& engine) { WidgetGallery::Build(engine); }
