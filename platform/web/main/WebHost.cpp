/*
 * Runs the engine inside a web page. Start makes the WebGL context, the engine, the input mapper
 * and the page lifecycle in that order, registers the browser callbacks, runs the caller's scene
 * setup and then hands RunFrame to the browser's animation loop. Browser events come back as
 * callbacks whose user pointer is the host, and go on to the mapper, to Resize, to the context
 * handlers or to the lifecycle. Visibility, covering and context loss meet in UpdateLoop, which
 * alone pauses and resumes the frames. All state sits in one Impl, reached through the single host
 * that Get returns.
 */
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
#include "engine/render/RenderTexture.h"
#include "platform/web/PlayStateReport.h"
#include "platform/web/WebCanvasSize.h"
#include "platform/web/WebFrameClock.h"
#include "platform/web/WebInputMapper.h"
#include "platform/web/WebPageLifecycle.h"
#include <algorithm>
#include <cmath>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace {

// The browser also fires pageshow on an ordinary load. Only a persisted one, a page brought back
// from the back-forward cache, is passed on.
EM_JS(void, sb_page_listen, (), {
    window.addEventListener('pagehide', function() { Module._sb_page_hide(); });
    window.addEventListener('pageshow', function(e) { if (e.persisted) Module._sb_page_show(); });
});

// A new tab that cannot reach back to this page.
EM_JS(void, sb_open_link, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
});

// A browser without navigator.vibrate skips the call, and an exception is swallowed, so a failed
// vibration does not reach the caller.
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

// The canvas's place on the page (it sits inside the safe area and may be
// letterboxed): mouse positions arrive from the page's corner.
EM_JS(void, sb_canvas_origin, (const char* selector, double* x, double* y), {
    var canvas = document.querySelector(UTF8ToString(selector));
    var r = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0};
    HEAPF64[x >> 3] = r.left;
    HEAPF64[y >> 3] = r.top;
});

// The page may set Module.sbResolution = {maxRatio, pixelBudget} (the
// figures in docs/web.md were measured that way); -1 keeps the default.
EM_JS(double, sb_resolution_setting, (int which), {
    var r = Module.sbResolution;
    if (!r) return -1;
    var v = which == 0 ? r.maxRatio : r.pixelBudget;
    return typeof v === 'number' && isFinite(v) && v >= 0 ? v : -1;
});

// The page supplies window.sbShowError. Without it the message is only in the log, which ShowError
// writes first.
EM_JS(void, sb_show_error, (const char* text), {
    if (window.sbShowError) window.sbShowError(UTF8ToString(text));
});

} // namespace

namespace eng {

struct WebHost::Impl {
    std::string canvas;
    // Made before the mapper, which is built on its Input, and the lifecycle, which is built on
    // both.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WebInputMapper> mapper;
    std::unique_ptr<WebPageLifecycle> lifecycle;
    WebFrameClock clock;
    // Backs the reference that StateJson returns, so the text stays valid after the call, until
    // the next query overwrites it.
    std::string state;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    GlRenderBackend* gl = nullptr; // owned by the render system
    // The canvas's corner on the page as of the last Resize; FromPage subtracts it.
    double canvasX = 0.0;
    double canvasY = 0.0;
    bool contextLost = false;
    // Set while the main loop is paused, so that UpdateLoop makes one pause and one resume for
    // each wait, however many reasons overlap.
    bool loopPaused = false;
};

WebHost::WebHost() : impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete: the unique_ptr needs the whole type to delete it, and the
// header only declares it.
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

// Start registers its callbacks with the host itself as user data, so this cast holds for those
// callbacks only.
WebHost& Host(void* user) { return *static_cast<WebHost*>(user); }

// Passes touches to the mapper in canvas CSS pixels. targetX and targetY are already relative to
// the canvas, so FromPage is not needed here as it is for the mouse.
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
        // The event lists the fingers still down as well. With two fingers down and one moving,
        // only the moving one is marked changed; without this test a lifted finger's End would
        // reach the other finger too.
        if (t.isChanged)
            mapper->Touch(phase, t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    }
    // Taken: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

// Only the press is taken. Moves and releases are heard on the whole window, so the browser keeps
// its default action for them elsewhere on the page.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebInputMapper* mapper = Host(user).Mapper();
    if (!mapper) return EM_FALSE;
    double x = static_cast<double>(e->clientX), y = static_cast<double>(e->clientY);
    Host(user).FromPage(x, y);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN: mapper->MouseDown(e->button, x, y); return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP: mapper->MouseUp(e->button, x, y); return EM_FALSE;
    default: mapper->MouseMove(x, y); return EM_FALSE;
    }
}

} // namespace

WebInputMapper* WebHost::Mapper() { return impl->mapper.get(); }

// Each step relies on those before it: the renderer needs a current context, and Resize uses the
// mapper unchecked. The callbacks are set before the scene setup, and the frames start last, so no
// frame runs on an unfinished scene.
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
    // WebGL 2's core is all the renderer uses; turning on every extension the browser has took
    // a good part of making the context.
    attrs.enableExtensionsByDefault = EM_FALSE;
    m.context = emscripten_webgl_create_context(canvas, &attrs);
    // Emscripten reports a failed creation as a zero or negative handle, and GL calls act on the
    // current context, so both are checked before GL is touched.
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
    // Taken before the move below, which leaves the local pointer empty; ContextRestored needs the
    // backend later.
    m.gl = gl.get();
    rs.SetBackend(std::move(gl));
    m.mapper = std::make_unique<WebInputMapper>(engine.GetSystem<Input>());
    m.lifecycle = std::make_unique<WebPageLifecycle>(engine, *m.mapper);
    // Sets the first sizes now, since the browser sends a resize event only when the window
    // changes.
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
    // Taken (the default prevented), or the browser would never give the context back.
    emscripten_set_webglcontextlost_callback(canvas, self, EM_FALSE,
                                             [](int, const void*, void* user) -> EM_BOOL {
                                                 Host(user).ContextLost();
                                                 return EM_TRUE;
                                             });
    emscripten_set_webglcontextrestored_callback(canvas, self, EM_FALSE,
                                                 [](int, const void*, void* user) -> EM_BOOL {
                                                     Host(user).ContextRestored();
                                                     return EM_TRUE;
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
    // A rate of 0 ties the frames to requestAnimationFrame, and the last 0 makes this call return,
    // so Start goes back to main while the loop runs on.
    emscripten_set_main_loop_arg([](void* user) { Host(user).RunFrame(); }, self, 0, 0);
    return true;
}

// Reads the canvas's CSS size and place, chooses the drawing size from them and the device pixel
// ratio, and gives the result to the canvas, the mapper and the renderer together. If one of them
// kept an old size, touches would land beside what is drawn.
void WebHost::Resize() {
    Impl& m = *impl;
    if (!m.engine) return;
    double cssW = 0.0, cssH = 0.0;
    emscripten_get_element_css_size(m.canvas.c_str(), &cssW, &cssH);
    sb_canvas_origin(m.canvas.c_str(), &m.canvasX, &m.canvasY);
    WebCanvasSize::Limits limits = WebCanvasSize::Default();
    // Only a negative answer means unset, so a page that sets 0 does replace the default.
    if (const double v = sb_resolution_setting(0); v >= 0.0) limits.maxRatio = v;
    if (const double v = sb_resolution_setting(1); v >= 0.0) limits.pixelBudget = v;
    const WebCanvasSize::Size size =
        WebCanvasSize::Choose(cssW, cssH, emscripten_get_device_pixel_ratio(), limits);
    const int w = size.width, h = size.height;
    // Sets the drawing buffer only; the page's CSS still decides how large the canvas looks.
    emscripten_set_canvas_element_size(m.canvas.c_str(), w, h);
    m.mapper->SetSizes(cssW, cssH, w, h);
    m.engine->GetSystem<RenderSystem>().SetScreenSize(w, h);
}

// With the canvas at left 20 and top 50, a mouse at (120, 250) on the page becomes (100, 200) on
// the canvas.
void WebHost::FromPage(double& x, double& y) const {
    x -= impl->canvasX;
    y -= impl->canvasY;
}

// Runs one engine frame per browser callback. The work time recorded at the end covers this
// function's own run, not the wait between callbacks.
void WebHost::RunFrame() {
    Impl& m = *impl;
    const double start = emscripten_get_now();
    const float dt = m.clock.Tick(start);
    if (m.clock.Frames() == 1) sb_mark("firstFrameStart");
    m.engine->Frame(dt, dt);
    m.clock.RecordWork(emscripten_get_now() - start);
    // The page's sbOnFirstFrame hook runs from this mark, after the engine has finished its first
    // frame.
    if (m.clock.Frames() == 1) sb_mark("firstFrame");
}

void WebHost::SetHidden(bool hidden) {
    Impl& m = *impl;
    // The lifecycle exists only once Start has got that far; a call before then does nothing.
    if (!m.lifecycle) return;
    // Told first, because UpdateLoop reads Paused() from it.
    m.lifecycle->SetHidden(hidden);
    UpdateLoop();
}

void WebHost::SetCovered(bool covered) {
    Impl& m = *impl;
    if (!m.lifecycle) return;
    m.lifecycle->SetCovered(covered);
    UpdateLoop();
}

// A hidden or covered page draws nothing, and nothing can draw without a
// context: the loop waits until all of that is over.
void WebHost::UpdateLoop() {
    Impl& m = *impl;
    // The reasons are combined afresh on each call. If the page is hidden, then loses its context
    // and gets it back, the loop still waits, and it resumes only when the page is shown.
    const bool wait = m.contextLost || (m.lifecycle && m.lifecycle->Paused());
    if (wait && !m.loopPaused) {
        emscripten_pause_main_loop();
        m.loopPaused = true;
    } else if (!wait && m.loopPaused) {
        // Restarted before the frames resume, so that the wait is not counted as one long frame.
        m.clock.Restart();
        emscripten_resume_main_loop();
        m.loopPaused = false;
    }
}

void WebHost::ContextLost() {
    Impl& m = *impl;
    if (m.contextLost) return;
    Log::Warning("WebGL context lost; waiting for the browser to give it back");
    m.contextLost = true;
    UpdateLoop();
}

// Ignored unless a loss was noted and a renderer exists to recover. The context must be current
// before the backend makes its objects again.
void WebHost::ContextRestored() {
    Impl& m = *impl;
    if (!m.contextLost || !m.gl) return;
    std::string error;
    if (emscripten_webgl_make_context_current(m.context) != EMSCRIPTEN_RESULT_SUCCESS ||
        !m.gl->RecoverFromContextLoss(&error)) {
        // contextLost stays set on this path, so the loop remains paused rather than drawing with
        // a broken renderer.
        ShowError("The WebGL context came back but the renderer did not: " + error);
        return;
    }
    // What the render textures held is gone; their owners draw it again.
    RenderTexture::NotifyContentsLost();
    // Cleared only after the recovery and the notice to the render textures, so UpdateLoop cannot
    // resume frames before both are done.
    m.contextLost = false;
    Log::Info("WebGL context restored");
    sb_mark("contextRestored");
    UpdateLoop();
}

void WebHost::PageHide() {
    if (impl->lifecycle) impl->lifecycle->PageHide();
}

void WebHost::PageShow() {
    if (impl->lifecycle) impl->lifecycle->PageShow();
}

// The reference points at a member that the next call rewrites; a caller that wants to keep the
// text must copy it.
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
    page.covered = m.lifecycle->Covered();
    page.contextLost = m.contextLost;
    page.frameMsMean = m.clock.WorkMeanMs();
    page.frameMsMax = m.clock.WorkMaxMs();
    page.intervalMsMean = m.clock.IntervalMeanMs();
    m.state = PlayStateReport::Json(*m.engine, page);
    return m.state;
}

} // namespace eng
