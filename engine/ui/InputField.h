#pragma once
#include "engine/core/Color.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"
#include <string>
#include <string_view>

namespace eng {

// A one-line text field. Pressing it selects it and starts editing: text typed
// through the event system's text hook is appended, Backspace removes the last
// character, Return ends editing and Escape ends it with the text it had when
// editing began. Pressing elsewhere, deselecting or disabling it also ends
// editing; onEndEdit is told the text each time editing ends. While editing, a
// caret (a thin image on a child of the label) blinks after the last character.
class InputField : public Selectable {
public:
    Ref<Text> textComponent;      // shows the text
    Ref<Graphic> placeholder;     // shown while the text is empty
    int characterLimit = 0;       // code points; 0 = no limit
    float caretBlinkRate = 0.85f; // blinks per second; 0 = steady
    float caretWidth = 2.0f;      // canvas units
    Color caretColor{0.2f, 0.2f, 0.2f, 1.0f};

    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    const std::string& GetText() const { return text; }
    // Replaces the text (cut to the limit); tells onValueChanged when it changed.
    void SetText(std::string_view value);
    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();
    // The caret's object, once editing has begun; nullptr before.
    GameObject* Caret() const { return caret.Get(); }

    void OnSelect() override;
    void OnDeselect() override;
    bool WantsTextInput() const override { return focused; }

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void Append(std::string_view utf8);
    void RemoveLast();
    void Changed();
    void ShowText();
    void PlaceCaret();

    std::string text;
    std::string original;
    Ref<GameObject> caret;
    Ref<Image> caretImage;
    double focusedAt = 0.0;
    bool focused = false;
};

} // namespace eng
