/*
 * Tests a text field by using it as a player would: a tap gives it focus, text is queued in the
 * event system, keys are queued in the input system, and a frame then delivers them. Results are
 * read from the field, its label and its hint, while two listeners record finished edits in ended
 * and count text changes in changes. Typing before the tap has no effect, so a test that types
 * taps first.
 */
#include "UiScene.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include <gtest/gtest.h>

using namespace eng;

namespace {

// A level-jump style field: a background image with a label child.
class InputFieldScene : public ::testing::Test {
public:
    void SetUp() override {
        canvas = scene.MakeCanvas();
        Image* background = scene.MakeImage(&canvas->gameObject(), "Field", {}, {400, 80});
        field = background->gameObject().AddComponent<InputField>();
        label = scene.MakeText(&background->gameObject(), "Label", "", 40.0f, {380, 70});
        label->SetAlignment(TextAnchor::MiddleLeft);
        // Neither the label nor the hint takes touches, so a press on the field hits its
        // background.
        label->raycastTarget = false;
        hint = scene.MakeText(&background->gameObject(), "Hint", "Level", 40.0f, {380, 70});
        hint->raycastTarget = false;
        field->textComponent = label;
        field->placeholder = hint;
        field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
        field->onValueChanged.AddListener([this](const std::string&) { ++changes; });
        Image* other = scene.MakeImage(&canvas->gameObject(), "Elsewhere", {0, -400}, {200, 200});
        (void)other;
        scene.Frame();
    }
    void TapField() { scene.harness.Tap({540, 960}); }
    void Type(const char* s) {
        scene.events->QueueTextInput(s);
        scene.Frame();
    }
    // Press and release are queued in separate frames, so the field sees the key held for one
    // frame and let go in the next.
    void Key(KeyCode k) {
        Input& input = scene.engine().GetSystem<Input>();
        input.QueueKey(k, true);
        scene.Frame();
        input.QueueKey(k, false);
        scene.Frame();
    }
    // Declared before the scene: a field still editing reports to them while the scene is torn down.
    std::vector<std::string> ended;
    int changes = 0;
    UiScene scene;
    Canvas* canvas = nullptr;
    InputField* field = nullptr;
    Text* label = nullptr;
    Text* hint = nullptr;
};

TEST_F(InputFieldScene, TapTypeAndReturnEndsTheEdit) {
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(hint->IsEnabled());
    Type("9");
    EXPECT_EQ(field->GetText(), "") << "typing goes nowhere before the field is pressed";
    TapField();
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(scene.events->WantsTextInput());
    EXPECT_EQ(scene.events->GetSelectedGameObject(), &field->gameObject());
    Type("1");
    Type("2");
    EXPECT_EQ(field->GetText(), "12");
    EXPECT_EQ(label->GetText(), "12");
    EXPECT_FALSE(hint->IsEnabled());
    // Each call to Type changed the text once, in its own frame. The earlier "9" did not count, as
    // it never reached the field.
    EXPECT_EQ(changes, 2);
    Key(KeyCode::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(scene.events->WantsTextInput());
    EXPECT_EQ(ended, (std::vector<std::string>{"12"}));
    Type("3");
    EXPECT_EQ(field->GetText(), "12");
}

TEST_F(InputFieldScene, EditingKeysAndEndings) {
    struct Case {
        const char* name;
        const char* typed;
        std::function<void(InputFieldScene&)> finish;
        const char* text;
        bool ended;
    };
    // Every case starts from the text "7". The accented letter is two bytes long, so removing only
    // one would leave broken UTF-8 behind. Escape drops "abc" but still counts as an ending and
    // reports the restored "7".
    const Case cases[] = {
        {"backspace removes the last character (a whole UTF-8 one)", "-4\xC3\xA9",
         [](InputFieldScene& s) { s.Key(KeyCode::Backspace); }, "7-4", false},
        {"escape restores the text from before", "abc", [](InputFieldScene& s) { s.Key(KeyCode::Escape); }, "7", true},
        {"pressing elsewhere ends the edit", "12",
         [](InputFieldScene& s) {
             // In canvas units this is {0, -400}, the centre of the "Elsewhere" image and well
             // outside the field.
             s.scene.harness.Tap({540, 560});
         },
         "712", true},
        {"disabling ends the edit", "5", [](InputFieldScene& s) { s.field->SetEnabled(false); }, "75", true},
        {"control characters are not typed", "1\t\r\n2", [](InputFieldScene&) {}, "712", false},
    };
    for (const Case& c : cases) {
        // Undoes the case that disabled the field. The endings are cleared after the text is set
        // and before the tap, so only this round's edit is counted.
        field->SetEnabled(true);
        field->SetText("7");
        ended.clear();
        TapField();
        ASSERT_TRUE(field->IsFocused()) << c.name;
        Type(c.typed);
        c.finish(*this);
        EXPECT_EQ(field->GetText(), c.text) << c.name;
        EXPECT_EQ(!ended.empty(), c.ended) << c.name;
        // Guarded because back() on an empty vector is undefined.
        if (c.ended) {
            EXPECT_EQ(ended.back(), c.text) << c.name;
        }
        // Cases that do not end the edit leave the field focused, and the next round must begin
        // with a fresh tap and a fresh text to restore.
        field->DeactivateInputField();
    }
}

TEST_F(InputFieldScene, CharacterLimitCountsCodePoints) {
    field->characterLimit = 3;
    TapField();
    // Five characters in seven bytes. The limit of 3 keeps both accented letters and the x, which
    // makes five bytes; counting bytes would have cut the second letter in half.
    Type("\xC3\xA9\xC3\xA9xyz");
    EXPECT_EQ(field->GetText(), "\xC3\xA9\xC3\xA9x");
    field->SetText("123456");
    EXPECT_EQ(field->GetText(), "123");
}

TEST_F(InputFieldScene, CaretBlinksAfterTheText) {
    TapField();
    Type("12");
    GameObject* caret = field->Caret();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->ActiveSelf());
    const Rect caretRect = caret->GetComponent<RectTransform>()->GetScreenRect();
    const Rect labelRect = label->GetRectTransform()->GetScreenRect();
    // Holds because the label is aligned to the left: the text starts at the label's left edge, so
    // adding the text's width gives the caret's place.
    EXPECT_NEAR(caretRect.x, labelRect.x + label->GetPreferredWidth(), 1.0f) << "just after \"12\"";
    EXPECT_NEAR(caretRect.width, field->caretWidth, 1e-3f);
    // 0.85 blinks a second: off after 0.6 s into the blink, on again after 1.2 s.
    scene.harness.RunSeconds(0.6f);
    EXPECT_FALSE(caret->ActiveSelf());
    scene.harness.RunSeconds(0.6f);
    EXPECT_TRUE(caret->ActiveSelf());
    Key(KeyCode::Return);
    EXPECT_FALSE(caret->ActiveSelf());
    EXPECT_FALSE(scene.Canvases().Raycast({caretRect.Center().x, caretRect.Center().y}) == caret->GetComponent<Image>())
        << "the caret never takes touches";
}

TEST_F(InputFieldScene, SettingTextFromCodeShowsItAndTellsListeners) {
    field->SetText("42");
    EXPECT_EQ(label->GetText(), "42");
    EXPECT_EQ(changes, 1);
    field->SetText("42");
    EXPECT_EQ(changes, 1) << "unchanged text tells nobody";
    field->SetText("");
    EXPECT_TRUE(hint->IsEnabled());
    EXPECT_TRUE(ended.empty()) << "no edit, no end of edit";
}

} // namespace
