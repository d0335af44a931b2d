// A one-line text input. A click on it starts the entry; Enter, a press anywhere else or
// switching the field off ends it, and the end operation is called once per entry.
#pragma once
#include <string>
#include <string_view>

#include "engine/ui/Selectable.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace eng::ui {

class Text;

// Typed text is filtered: any well-formed UTF-8 character is accepted except control
// characters, and malformed bytes are dropped, so typing changes nothing but the text.
class InputField : public Selectable {
    ENG_COMPONENT(InputField)
public:
    int characterLimit = 0;   // in characters (code points); 0 for none
    Ref<Text> textComponent;  // shows the text
    Ref<Text> placeholder;    // shown while the text is empty
    Ref<GameObject> target;   // where the end operation lives; empty: this object
    std::string onEndEdit;    // "Op" or "Type.Op"

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    const std::string& text() const { return value; }
    // Sets the text from code: filtered and limited like typed text; calls nothing.
    void SetText(std::string_view text);
    bool IsEditing() const { return editing; }
    // The caret stands after the last character (typing appends, backspace removes).
    size_t CaretIndex() const;
    // Ends the entry and calls the end operation; does nothing when no entry is going on.
    void EndEdit();

    static void Describe(TypeBuilder<InputField>& t);

protected:
    void OnPointerClick() override;

private:
    friend class UiSystem;
    void Type(std::string_view typed);
    void Backspace();
    size_t RoomLeft() const;
    void ShowText();

    std::string value;
    bool editing = false;
};

}  // namespace eng::ui
