#include "platform/web/WebPageLifecycle.h"
#include "engine/scene/Engine.h"
#include "platform/web/WebInputMapper.h"

namespace eng {

WebPageLifecycle::WebPageLifecycle(Engine& e, WebInputMapper& m) : engine(e), mapper(m) {}

void WebPageLifecycle::SetHidden(bool value) {
    if (value == hidden) return;
    hidden = value;
    // A finger held while the page went away never sends its end.
    if (hidden) mapper.CancelAll();
    engine.NotifyPause(hidden);
}

void WebPageLifecycle::PageHide() {
    if (left) return;
    left = true;
    mapper.CancelAll();
    engine.NotifyQuit();
}

void WebPageLifecycle::PageShow() { left = false; }

} // namespace eng
