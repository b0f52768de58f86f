/*
 * Translates SDL events into the engine's touches, keys, text, pause and quit notices. A pressed
 * mouse button or finger claims a slot, and the slot's index is the touch id for its moves and its
 * release. Positions become drawable pixels before Input::FromTopLeft converts them, so SetSizes
 * has to be called again after a resize, which TakeResized reports. Focus and minimize events
 * change flags, and UpdatePause acts only when the paused state flips.
 */
#include "platform/desktop/SdlInputMapper.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/EventSystem.h"
#include <SDL2/SDL.h>

namespace eng {

namespace {

// The keys the engine knows; anything else is not passed on.
KeyCode KeyOf(SDL_Keycode k) {
    // SDL's letter and digit keycodes are consecutive, so an offset is enough: SDLK_c lies 2 past
    // SDLK_a and gives 'A' + 2 = 'C'. The function keys work the same way and need F1 to F12 to be
    // consecutive in KeyCode as well.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + static_cast<int>(k - SDLK_F1));
    switch (k) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    default: return KeyCode::None;
    }
}

} // namespace

SdlInputMapper::SdlInputMapper(Engine& e, Input& i) : engine(e), input(i) { slots.fill(kFree); }

void SdlInputMapper::SetSizes(int ww, int wh, int dw, int dh) {
    // Sizes are held to at least 1, so the scales below never divide by zero.
    windowWidth = ww > 0 ? ww : 1;
    windowHeight = wh > 0 ? wh : 1;
    drawableWidth = dw > 0 ? dw : 1;
    drawableHeight = dh > 0 ? dh : 1;
}

// Pixels per window point: a drawable 1080 wide over a window 540 wide gives 2, so a mouse x of
// 100 lands on pixel 200.
float SdlInputMapper::ScaleX() const { return static_cast<float>(drawableWidth) / static_cast<float>(windowWidth); }
float SdlInputMapper::ScaleY() const { return static_cast<float>(drawableHeight) / static_cast<float>(windowHeight); }

int SdlInputMapper::Find(int64_t key) const {
    for (int i = 0; i < kFingers; ++i)
        if (slots[static_cast<size_t>(i)] == key) return i;
    return -1;
}

// Gives a key that already holds a slot the same one again, so a repeated press does not use up a
// second; otherwise takes the lowest free slot. Returns -1 when none is left, which for the mouse
// means that a finger holds slot 0.
int SdlInputMapper::Claim(int64_t key) {
    if (int existing = Find(key); existing >= 0) return existing;
    // The mouse only ever plays finger 0.
    const int last = key == kMouse ? 1 : kFingers;
    for (int i = 0; i < last; ++i)
        if (slots[static_cast<size_t>(i)] == kFree) {
            slots[static_cast<size_t>(i)] = key;
            return i;
        }
    return -1;
}

bool SdlInputMapper::TakeResized() {
    const bool r = resized;
    resized = false;
    return r;
}

// The caller reads Paused() before it changes a flag and passes the result in, so only a real
// change reaches the engine. On entering a pause the touches are cancelled and the slots freed
// together; a release that arrives later finds no slot and is ignored, and a contact still held
// must be pressed anew.
void SdlInputMapper::UpdatePause(bool wasPaused) {
    const bool now = Paused();
    if (now == wasPaused) return;
    if (now) {
        input.CancelAllTouches();
        slots.fill(kFree);
    }
    engine.NotifyPause(now);
}

// Returns true only for the two events that mean quit, a window close and SDL_QUIT.
bool SdlInputMapper::Handle(const SDL_Event& e) {
    const float h = static_cast<float>(drawableHeight);
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
        // Touch screens also send mouse events for the same contact; the finger events carry it.
        const uint32_t which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
        if (which == SDL_TOUCH_MOUSEID) return false;
        const Vec2 window = e.type == SDL_MOUSEMOTION
                                ? Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}
                                : Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        const Vec2 p = Input::FromTopLeft({window.x * ScaleX(), window.y * ScaleY()}, h);
        if (e.type == SDL_MOUSEMOTION) {
            // Movement counts only while the mouse holds slot 0, so hovering without the left
            // button queues nothing.
            if (Find(kMouse) == 0) input.QueueTouch(0, TouchEvent::Move, p);
        } else if (e.button.button == SDL_BUTTON_LEFT) {
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                if (Claim(kMouse) == 0) input.QueueTouch(0, TouchEvent::Down, p);
            } else if (Find(kMouse) == 0) {
                input.QueueTouch(0, TouchEvent::Up, p);
                Release(0);
            }
        }
        return false;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions from 0 to 1, so they are multiplied by the
        // drawable size directly, without ScaleX and ScaleY: 0.5 across 1080 pixels is 540.
        const Vec2 p = Input::FromTopLeft(
            {e.tfinger.x * static_cast<float>(drawableWidth), e.tfinger.y * static_cast<float>(drawableHeight)}, h);
        const int64_t key = static_cast<int64_t>(e.tfinger.fingerId);
        if (key == kFree || key == kMouse) return false;
        if (e.type == SDL_FINGERDOWN) {
            const int id = Claim(key);
            if (id >= 0) input.QueueTouch(id, TouchEvent::Down, p);
        } else if (const int id = Find(key); id >= 0) {
            // A finger that found no free slot on its press is not found here either, so its moves
            // and release are dropped. The slot is freed after the Up is queued, which makes the
            // id available to the next contact.
            input.QueueTouch(id, e.type == SDL_FINGERUP ? TouchEvent::Up : TouchEvent::Move, p);
            if (e.type == SDL_FINGERUP) Release(id);
        }
        return false;
    }
    case SDL_WINDOWEVENT: {
        const bool wasPaused = Paused();
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: focusLost = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focusLost = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: minimized = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: resized = true; break;
        case SDL_WINDOWEVENT_CLOSE:
            // Closing the last window makes SDL send SDL_QUIT as well; the quit flag lets only the
            // first of the two notify the engine.
            if (!quit) engine.NotifyQuit();
            quit = true;
            return true;
        default: break;
        }
        UpdatePause(wasPaused);
        return false;
    }
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND: {
        const bool wasPaused = Paused();
        // Going to the background shares the flag with minimizing, so a return to the foreground
        // clears it in both cases.
        minimized = e.type == SDL_APP_WILLENTERBACKGROUND;
        UpdatePause(wasPaused);
        return false;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const KeyCode key = KeyOf(e.key.keysym.sym);
        // Auto-repeat is dropped, so a held key queues one press until it is released.
        if (key != KeyCode::None && !e.key.repeat) input.QueueKey(key, e.type == SDL_KEYDOWN);
        return false;
    }
    case SDL_TEXTINPUT: engine.GetSystem<EventSystem>().QueueTextInput(e.text.text); return false;
    case SDL_QUIT:
        if (!quit) engine.NotifyQuit();
        quit = true;
        return true;
    default: return false;
    }
}

} // namespace eng
