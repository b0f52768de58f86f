/*
 * Gives interface tests a running engine whose draw commands are recorded instead of shown. The
 * constructor sets the font path, installs the backend and sets the screen size; a test then
 * builds a tree with the Make helpers, calls Frame() to step the engine, and reads Draws() or the
 * components themselves. Objects are created in the harness's engine and handed out as plain
 * pointers, so a test uses them only while its UiScene exists.
 */
#pragma once
#include "engine/harness/EngineHarness.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include <memory>
#include <string>
#include <vector>

// An engine with a recording null backend, the bundled font and helpers to
// build interface trees in code.
class UiScene {
public:
    explicit UiScene(int width = 1080, int height = 1920) {
        eng::Font::SetDefaultPath(std::string(SB_SOURCE_DIR) + "/content/fonts/DejaVuSans-Bold.ttf");
        auto b = std::make_unique<eng::NullRenderBackend>();
        // The plain pointer has to be taken before the move, which leaves b empty. From then on
        // the render system owns the backend and this class just looks at it.
        backend = b.get();
        backend->recording = true;
        Render().SetBackend(std::move(b));
        SetScreen(width, height);
        events = &engine().GetSystem<eng::EventSystem>();
    }

    eng::Engine& engine() { return harness.GetEngine(); }
    eng::RenderSystem& Render() { return engine().GetSystem<eng::RenderSystem>(); }
    eng::CanvasSystem& Canvases() { return engine().GetSystem<eng::CanvasSystem>(); }
    void SetScreen(int w, int h) { Render().SetScreenSize(w, h); }

    // A scale-with-screen-size canvas (reference 1080 x 1920 unless told).
    eng::Canvas* MakeCanvas(const char* name = "Canvas", float match = 0.0f, int sortingOrder = 0) {
        eng::GameObject* go = engine().CreateObject(name);
        auto* c = go->AddComponent<eng::Canvas>();
        // The scale follows the screen: 540 x 960 is half the reference in both directions, so one
        // canvas unit becomes half a pixel whatever the match value.
        c->scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
        c->referenceResolution = {1080.0f, 1920.0f};
        c->matchWidthOrHeight = match;
        c->sortingOrder = sortingOrder;
        return c;
    }

    // The general helper behind MakeImage and MakeText. The RectTransform is added and filled in
    // before the caller adds a graphic to the same object.
    eng::RectTransform* MakeRect(eng::GameObject* parent, const char* name, eng::Vec2 anchorMin, eng::Vec2 anchorMax,
                                 eng::Vec2 pivot, eng::Vec2 position, eng::Vec2 size) {
        eng::GameObject* go = engine().CreateObject(name, parent);
        auto* rt = go->AddComponent<eng::RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }

    // A centred image of the size at the position (canvas units from the parent's centre).
    eng::Image* MakeImage(eng::GameObject* parent, const char* name, eng::Vec2 position, eng::Vec2 size) {
        // Both anchors sit on the parent's centre, so they span no area and sizeDelta is the full
        // size of the rectangle.
        eng::RectTransform* rt = MakeRect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
        return rt->gameObject().AddComponent<eng::Image>();
    }

    eng::Text* MakeText(eng::GameObject* parent, const char* name, const char* text, float fontSize, eng::Vec2 size) {
        eng::RectTransform* rt = MakeRect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
        auto* t = rt->gameObject().AddComponent<eng::Text>();
        t->SetText(text);
        t->SetFontSize(fontSize);
        return t;
    }

    // The pointers refer to elements of the backend's command list. The next Frame() clears that
    // list, so use them before stepping again.
    std::vector<const eng::RenderCommand*> Draws() const {
        std::vector<const eng::RenderCommand*> out;
        for (const auto& c : backend->commands)
            if (c.kind == eng::RenderCommandKind::Draw) out.push_back(&c);
        return out;
    }
    // Steps one frame with a fresh command list.
    void Frame() {
        // Without this, Draws() would also return the commands of earlier frames and counts such
        // as "one draw" would fail.
        backend->commands.clear();
        harness.Step();
    }

    eng::EngineHarness harness;
    eng::NullRenderBackend* backend = nullptr;
    eng::EventSystem* events = nullptr;
};
