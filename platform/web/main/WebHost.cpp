#include "platform/web/main/WebHost.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/web/WebAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/scene/Engine.h"
#include "platform/web/PlayStateReport.h"
#include "platform/web/WebFrameClock.h"
#include "platform/web/WebInputMapper.h"
#include "platform/web/WebPageLifecycle.h"
#include <algorithm>
#include <cmath>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace {

EM_JS(void, sb_page_listen, (), {
    window.addEventListener('pagehide', function() { Module._sb_page_hide(); });
    window.addEventListener('pageshow', function(e) { if (e.persisted) Module._sb_page_show(); });
});

// A new tab that cannot reach back to this page.
EM_JS(void, sb_open_link, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
});

EM_JS(void, sb_vibrate, (int ms), {
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {
    }
});

// Page timings for the figures (milliseconds since navigation began).
EM_JS(void, sb_mark, (const char* name), {
    var times = window.sbTimes || (window.sbTimes = {});
    var key = UTF8ToString(name);
    if (!(key in times)) times[key] = performance.now();
    if (key === 'firstFrame' && window.sbOnFirstFrame) window.sbOnFirstFrame();
});

EM_JS(void, sb_show_error, (const char* text), {
    if (window.sbShowError) window.sbShowError(UTF8ToString(text));
});

} // namespace

namespace eng {

struct WebHost::Impl {
    std::string canvas;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WebInputMapper> mapper;
    std::unique_ptr<WebPageLifecycle> lifecycle;
    WebFrameClock clock;
    std::string state;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool loopPaused = false;
};

WebHost::WebHost() : impl(std::make_unique<Impl>()) {}
WebHost::~WebHost() = default;

WebHost& WebHost::Get() {
    // Never destroyed: the page ends without running destructors.
    static WebHost* host = new WebHost();
    return *host;
}

void WebHost::Mark(const char* name) { sb_mark(name); }

void WebHost::ShowError(const std::string& message) {
    Log::Error(message);
    sb_show_error(message.c_str());
}

namespace {

WebHost& Host(void* user) { return *static_cast<WebHost*>(user); }

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebInputMapper* mapper = Host(user).Mapper();
    if (!mapper) return EM_FALSE;
    WebInputMapper::Phase phase = WebInputMapper::Phase::Move;
    switch (type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART: phase = WebInputMapper::Phase::Start; break;
    case EMSCRIPTEN_EVENT_TOUCHEND: phase = WebInputMapper::Phase::End; break;
    case EMSCRIPTEN_EVENT_TOUCHCANCEL: phase = WebInputMapper::Phase::Cancel; break;
    default: break;
    }
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged)
            mapper->Touch(phase, t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    }
    // Taken: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

// The canvas covers the page from its top-left corner, so page and canvas
// positions are the same.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebInputMapper* mapper = Host(user).Mapper();
    if (!mapper) return EM_FALSE;
    const double x = static_cast<double>(e->clientX), y = static_cast<double>(e->clientY);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN: mapper->MouseDown(e->button, x, y); return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP: mapper->MouseUp(e->button, x, y); return EM_FALSE;
    default: mapper->MouseMove(x, y); return EM_FALSE;
    }
}

} // namespace

WebInputMapper* WebHost::Mapper() { return impl->mapper.get(); }

bool WebHost::Start(const SceneSetup& setup, const std::string& canvasSelector) {
    Impl& m = *impl;
    m.canvas = canvasSelector;
    const char* canvas = m.canvas.c_str();

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE; // an opaque page: the game paints every pixel
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_TRUE; // area masks
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_TRUE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    m.context = emscripten_webgl_create_context(canvas, &attrs);
    if (m.context <= 0 || emscripten_webgl_make_context_current(m.context) != EMSCRIPTEN_RESULT_SUCCESS) {
        ShowError("This browser cannot start WebGL 2, which the game needs.");
        return false;
    }
    gl::GL().Load(nullptr); // the web links the GLES3 entry points directly

    m.engine = std::make_unique<Engine>();
    Engine& engine = *m.engine;
    RenderSystem& rs = engine.GetSystem<RenderSystem>();
    auto gl = std::make_unique<GlRenderBackend>();
    std::string error;
    if (!gl->Initialize(&error)) {
        ShowError("WebGL 2 started but the renderer did not: " + error);
        return false;
    }
    rs.SetBackend(std::move(gl));
    m.mapper = std::make_unique<WebInputMapper>(engine.GetSystem<Input>());
    m.lifecycle = std::make_unique<WebPageLifecycle>(engine, *m.mapper);
    Resize();
    engine.GetSystem<AudioSystem>().SetBackend(std::make_unique<WebAudioBackend>());

    Application::SetUrlOpener([](const std::string& url) {
        sb_open_link(url.c_str());
        return true;
    });
    Application::SetVibrator([](int ms) { sb_vibrate(ms); });

    void* self = this;
    emscripten_set_touchstart_callback(canvas, self, EM_TRUE, &OnTouch);
    emscripten_set_touchmove_callback(canvas, self, EM_TRUE, &OnTouch);
    emscripten_set_touchend_callback(canvas, self, EM_TRUE, &OnTouch);
    emscripten_set_touchcancel_callback(canvas, self, EM_TRUE, &OnTouch);
    emscripten_set_mousedown_callback(canvas, self, EM_TRUE, &OnMouse);
    // Moves and releases outside the canvas still belong to the drag.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &OnMouse);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE,
                                   [](int, const EmscriptenUiEvent*, void* user) -> EM_BOOL {
                                       Host(user).Resize();
                                       return EM_FALSE;
                                   });
    emscripten_set_visibilitychange_callback(self, EM_FALSE,
                                             [](int, const EmscriptenVisibilityChangeEvent* e, void* user) -> EM_BOOL {
                                                 Host(user).SetHidden(e->hidden != 0);
                                                 return EM_FALSE;
                                             });
    sb_page_listen();

    sb_mark("hostStarted");
    if (setup) setup(engine);
    sb_mark("sceneSetUp");
    emscripten_set_main_loop_arg([](void* user) { Host(user).RunFrame(); }, self, 0, 0);
    return true;
}

void WebHost::Resize() {
    Impl& m = *impl;
    if (!m.engine) return;
    double cssW = 0.0, cssH = 0.0;
    emscripten_get_element_css_size(m.canvas.c_str(), &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    emscripten_set_canvas_element_size(m.canvas.c_str(), w, h);
    m.mapper->SetSizes(cssW, cssH, w, h);
    m.engine->GetSystem<RenderSystem>().SetScreenSize(w, h);
}

void WebHost::RunFrame() {
    Impl& m = *impl;
    const double start = emscripten_get_now();
    const float dt = m.clock.Tick(start);
    if (m.clock.Frames() == 1) sb_mark("firstFrameStart");
    m.engine->Frame(dt, dt);
    m.clock.RecordWork(emscripten_get_now() - start);
    if (m.clock.Frames() == 1) sb_mark("firstFrame");
}

void WebHost::SetHidden(bool hidden) {
    Impl& m = *impl;
    if (!m.lifecycle) return;
    m.lifecycle->SetHidden(hidden);
    // A hidden page draws nothing; the loop waits until it shows again.
    if (hidden && !m.loopPaused) {
        emscripten_pause_main_loop();
        m.loopPaused = true;
    } else if (!hidden && m.loopPaused) {
        m.clock.Restart();
        emscripten_resume_main_loop();
        m.loopPaused = false;
    }
}

void WebHost::PageHide() {
    if (impl->lifecycle) impl->lifecycle->PageHide();
}

void WebHost::PageShow() {
    if (impl->lifecycle) impl->lifecycle->PageShow();
}

const std::string& WebHost::StateJson() {
    Impl& m = *impl;
    if (!m.engine) {
        m.state = "{\"scene\":false}";
        return m.state;
    }
    PlayStateReport::Page page;
    page.pixelsPerCssX = m.mapper->PixelsPerCssX();
    page.pixelsPerCssY = m.mapper->PixelsPerCssY();
    page.frame = m.clock.Frames();
    page.hidden = m.lifecycle->Hidden();
    page.frameMsMean = m.clock.WorkMeanMs();
    page.frameMsMax = m.clock.WorkMaxMs();
    page.intervalMsMean = m.clock.IntervalMeanMs();
    m.state = PlayStateReport::Json(*m.engine, page);
    return m.state;
}

} // namespace eng
