/*
 * Runs the editing session of a text field: activation saves the text and selects the object,
 * Update feeds typed text and keys into it, and deactivation reports the result. Edits that alter
 * the text go through Changed, which updates the label and placeholder before listeners run. The
 * focused flag guards both ends of the session, because selection and editing start and stop each
 * other through OnSelect and OnDeselect.
 */
#include "engine/ui/InputField.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include <cmath>

namespace eng {

namespace {

size_t CodepointCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        Font::NextCodepoint(s, i);
        ++n;
    }
    return n;
}

} // namespace

void InputField::SetText(std::string_view value) {
    std::string next;
    if (characterLimit > 0) {
        size_t i = 0;
        // Counts code points but advances in bytes, so the cut never splits a multi-byte
        // character.
        for (int n = 0; i < value.size() && n < characterLimit; ++n) Font::NextCodepoint(value, i);
        next.assign(value.substr(0, i));
    } else {
        next.assign(value);
    }
    if (next == text) {
        // The label may have been altered elsewhere, so it is synchronised even though no change
        // event is due.
        ShowText();
        return;
    }
    text = std::move(next);
    Changed();
}

void InputField::Changed() {
    ShowText();
    onValueChanged.Invoke(text);
}

void InputField::ShowText() {
    if (Text* label = textComponent.Get()) label->SetText(text);
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text.empty());
}

void InputField::Append(std::string_view typed) {
    bool changed = false;
    size_t count = CodepointCount(text);
    for (size_t i = 0; i < typed.size();) {
        const size_t at = i;
        const uint32_t cp = Font::NextCodepoint(typed, i);
        // Malformed bytes decode to U+FFFD and are dropped here too, as is a genuine U+FFFD.
        if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue; // control keys come through Input
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        text.append(typed.substr(at, i - at));
        ++count;
        changed = true;
    }
    // One event covers the whole batch, however many characters were accepted.
    if (changed) Changed();
}

void InputField::RemoveLast() {
    if (text.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: for C3 A9 it moves
    // from A9 to C3 and erases both.
    size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    text.erase(last);
    Changed();
}

void InputField::ActivateInputField() {
    if (focused || !IsActiveAndEnabled() || !IsInteractable()) return;
    // Set before the object is selected below, so an OnSelect call arriving from that returns at
    // the guard.
    focused = true;
    original = text;
    focusedAt = GetEngine().time.realtimeSinceStartup;
    if (!caret) {
        GameObject* parent = textComponent ? &textComponent->gameObject() : &gameObject();
        GameObject* go = GetEngine().CreateObject("Caret", parent);
        go->layer = parent->layer;
        go->AddComponent<RectTransform>();
        Image* image = go->AddComponent<Image>();
        image->raycastTarget = false;
        caret.Reset(go);
        caretImage.Reset(image);
    }
    GetEngine().GetSystem<EventSystem>().SetSelectedGameObject(&gameObject());
    PlaceCaret();
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // Cleared before the event and the deselection, so re-entering through OnDeselect cannot
    // report the end twice.
    focused = false;
    if (GameObject* c = caret.Get()) c->SetActive(false);
    onEndEdit.Invoke(text);
    // Only this field's own selection is cleared; one that has already moved to another object
    // stays.
    if (EventSystem* es = GetEngine().FindSystem<EventSystem>(); es && es->GetSelectedGameObject() == &gameObject())
        es->SetSelectedGameObject(nullptr);
}

void InputField::OnSelect() { ActivateInputField(); }

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::Start() { ShowText(); }

void InputField::PlaceCaret() {
    GameObject* c = caret.Get();
    Image* image = caretImage.Get();
    if (!c || !image) return;
    const double t = GetEngine().time.realtimeSinceStartup - focusedAt;
    // Visible for the first half of each period: at 0.85 blinks per second, 0.5 s gives 0.425 (on)
    // and 1.0 s gives 0.85 (off). Activation resets focusedAt, so the caret starts visible.
    const bool on = caretBlinkRate <= 0.0f || std::fmod(t * caretBlinkRate, 1.0) < 0.5;
    if (c->ActiveSelf() != on) c->SetActive(on);
    if (!on) return;
    Text* label = textComponent.Get();
    auto* rt = c->GetComponent<RectTransform>();
    if (!label || !rt) return;
    const RectTransform* labelRect = label->GetRectTransform();
    const Rect r = labelRect ? labelRect->GetRect() : Rect{};
    const Vec2 end = label->EndPosition(r);
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {caretWidth, label->GetFontSize() * 1.1f};
    // The anchors sit at the centre of the parent, so the text's end is made relative to the
    // label's centre. Half the caret width is added because the pivot is central, which puts the
    // caret's left edge at the end of the text.
    rt->anchoredPosition = end - r.Center() + Vec2{caretWidth * 0.5f, 0.0f};
    image->SetColor(caretColor);
}

void InputField::Update() {
    Selectable::Update();
    if (!focused) return;
    EventSystem& es = GetEngine().GetSystem<EventSystem>();
    if (!es.TypedText().empty()) Append(es.TypedText());
    if (Input* input = GetEngine().FindSystem<Input>()) {
        // Handled after the typed text, so Backspace in the same frame removes the newest
        // character.
        if (input->GetKeyDown(KeyCode::Backspace)) RemoveLast();
        if (input->GetKeyDown(KeyCode::Escape)) {
            // Restoring comes first, so onEndEdit receives the original text; onValueChanged fires
            // before it if the text differed.
            SetText(original);
            DeactivateInputField();
            return;
        }
        if (input->GetKeyDown(KeyCode::Return)) {
            DeactivateInputField();
            return;
        }
    }
    PlaceCaret();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

} // namespace eng
