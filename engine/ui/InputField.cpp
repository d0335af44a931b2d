/*
 * Keeps one string of filtered UTF-8 text and mirrors it into two optional widgets. Code, typing
 * and backspace change that string and then call ShowText, so what is drawn follows what is
 * stored. A click opens an entry and EndEdit closes it, calling the bound operation.
 */
#include "engine/ui/InputField.h"

#include <limits>

#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

namespace eng::ui {

void InputField::OnCreate() {
    // The copy is needed: SetText clears value before it reads its argument.
    SetText(std::string(value));
}  // a template writes the raw field

void InputField::OnEnable() {
    ShowText();
}

void InputField::OnDisable() {
    EndEdit();
}

// Counts code points, not bytes. A value already over the limit gives 0 instead of wrapping the
// unsigned subtraction.
size_t InputField::RoomLeft() const {
    if (characterLimit <= 0) return std::numeric_limits<size_t>::max();
    size_t limit = static_cast<size_t>(characterLimit);
    size_t used = utf8::Length(value);
    return used >= limit ? 0 : limit - used;
}

void InputField::SetText(std::string_view text) {
    value.clear();
    utf8::AppendTyped(value, text, RoomLeft());
    ShowText();
}

size_t InputField::CaretIndex() const {
    return utf8::Length(value);
}

void InputField::Type(std::string_view typed) {
    if (utf8::AppendTyped(value, typed, RoomLeft()) > 0) ShowText();
}

void InputField::Backspace() {
    if (value.empty()) return;
    utf8::PopBack(value);
    ShowText();
}

void InputField::OnPointerClick() {
    editing = true;
}

void InputField::EndEdit() {
    if (!editing) return;
    // Cleared before the call, so an operation that disables the field does not end the same entry
    // twice.
    editing = false;
    CallBoundOp(*this, target, onEndEdit);
}

void InputField::ShowText() {
    if (Text* t = textComponent.Get()) t->SetText(value);
    if (Text* p = placeholder.Get()) p->SetEnabled(value.empty());
}

void InputField::Describe(TypeBuilder<InputField>& t) {
    t.Base("Selectable")
        .Field("text", &InputField::value)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("target", &InputField::target)
        .Field("onEndEdit", &InputField::onEndEdit);
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::InputField,
                       [](eng::TypeBuilder<eng::ui::InputField>& t) { eng::ui::InputField::Describe(t); });
