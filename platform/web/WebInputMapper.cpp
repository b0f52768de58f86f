#include "platform/web/WebInputMapper.h"
#include "engine/input/Input.h"
#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// A browser has sent NaN for a position (a synthetic event, a zoom mid-gesture):
// such a point goes nowhere. Far-off ones are held where a float keeps them.
bool Usable(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

double Near(double v) { return std::clamp(v, -1e6, 1e6); }

} // namespace

WebInputMapper::WebInputMapper(Input& i) : input(i) { slots.fill(kFree); }

void WebInputMapper::SetSizes(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight_) {
    pixelHeight = pixelHeight_ > 0 ? pixelHeight_ : 1;
    const int pw = pixelWidth > 0 ? pixelWidth : 1;
    // A canvas not laid out yet (zero CSS size) maps one to one.
    scaleX = std::isfinite(cssWidth) && cssWidth > 0.0 ? static_cast<float>(pw / cssWidth) : 1.0f;
    scaleY = std::isfinite(cssHeight) && cssHeight > 0.0 ? static_cast<float>(pixelHeight / cssHeight) : 1.0f;
}

Vec2 WebInputMapper::ToPixels(double cssX, double cssY) const {
    const Vec2 top{static_cast<float>(Near(cssX)) * scaleX, static_cast<float>(Near(cssY)) * scaleY};
    return Input::FromTopLeft(top, static_cast<float>(pixelHeight));
}

int WebInputMapper::Find(int64_t key) const {
    for (int i = 0; i < kFingers; ++i)
        if (slots[static_cast<size_t>(i)] == key) return i;
    return -1;
}

int WebInputMapper::Claim(int64_t key) {
    if (const int existing = Find(key); existing >= 0) return existing;
    const int end = key == kMouse ? 1 : kFingers;
    for (int i = 0; i < end; ++i)
        if (slots[static_cast<size_t>(i)] == kFree) {
            slots[static_cast<size_t>(i)] = key;
            return i;
        }
    return -1;
}

int WebInputMapper::FingersDown() const {
    int n = 0;
    for (int64_t s : slots) n += s != kFree ? 1 : 0;
    return n;
}

void WebInputMapper::Touch(Phase phase, long identifier, double cssX, double cssY) {
    const auto key = static_cast<int64_t>(identifier);
    if (key == kFree || key == kMouse) return;
    const bool usable = Usable(cssX, cssY);
    if (phase == Phase::Start) {
        if (!usable) return; // its later events then find no finger and go too
        const Vec2 p = ToPixels(cssX, cssY);
        const int id = Claim(key);
        if (id < 0) return; // more fingers than the engine follows
        last[static_cast<size_t>(id)] = p;
        input.QueueTouch(id, TouchEvent::Down, p);
        return;
    }
    const int id = Find(key);
    if (id < 0) return; // it came down before the page listened, or was cancelled
    if (!usable && phase == Phase::Move) return;
    // An end without a place ends where the finger was last.
    const Vec2 p = usable ? ToPixels(cssX, cssY) : last[static_cast<size_t>(id)];
    last[static_cast<size_t>(id)] = p;
    switch (phase) {
    case Phase::Move: input.QueueTouch(id, TouchEvent::Move, p); return;
    case Phase::End: input.QueueTouch(id, TouchEvent::Up, p); break;
    default: input.QueueTouch(id, TouchEvent::Cancel, p); break;
    }
    slots[static_cast<size_t>(id)] = kFree;
}

void WebInputMapper::MouseDown(int button, double cssX, double cssY) {
    if (button != 0 || !Usable(cssX, cssY) || Claim(kMouse) != 0) return;
    last[0] = ToPixels(cssX, cssY);
    input.QueueTouch(0, TouchEvent::Down, last[0]);
}

void WebInputMapper::MouseMove(double cssX, double cssY) {
    if (Find(kMouse) != 0 || !Usable(cssX, cssY)) return;
    last[0] = ToPixels(cssX, cssY);
    input.QueueTouch(0, TouchEvent::Move, last[0]);
}

void WebInputMapper::MouseUp(int button, double cssX, double cssY) {
    if (button != 0 || Find(kMouse) != 0) return;
    if (Usable(cssX, cssY)) last[0] = ToPixels(cssX, cssY);
    input.QueueTouch(0, TouchEvent::Up, last[0]);
    slots[0] = kFree;
}

void WebInputMapper::CancelAll() {
    for (int i = 0; i < kFingers; ++i) {
        if (slots[static_cast<size_t>(i)] == kFree) continue;
        input.QueueTouch(i, TouchEvent::Cancel, last[static_cast<size_t>(i)]);
        slots[static_cast<size_t>(i)] = kFree;
    }
}

} // namespace eng
