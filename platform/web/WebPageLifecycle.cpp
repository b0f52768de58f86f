/*
 * Folds the hidden and covered states into one paused flag and tells the engine only when it
 * changes. Leaving is tracked separately, and PageShow arms the quit notice again.
 */
#include "platform/web/WebPageLifecycle.h"
#include "engine/scene/Engine.h"
#include "platform/web/WebInputMapper.h"

namespace eng {

WebPageLifecycle::WebPageLifecycle(Engine& e, WebInputMapper& m) : engine(e), mapper(m) {}

void WebPageLifecycle::SetHidden(bool value) {
    hidden = value;
    Update();
}

void WebPageLifecycle::SetCovered(bool value) {
    covered = value;
    Update();
}

void WebPageLifecycle::Update() {
    const bool now = hidden || covered;
    // Covering an already hidden page changes nothing, so no second notice goes out.
    if (now == paused) return;
    paused = now;
    // A finger held while the page went away never sends its end.
    if (paused) mapper.CancelAll();
    engine.NotifyPause(paused);
}

void WebPageLifecycle::PageHide() {
    if (left) return;
    left = true;
    mapper.CancelAll();
    engine.NotifyQuit();
}

void WebPageLifecycle::PageShow() { left = false; }

} // namespace eng
