#include "engine/ui/Text.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/ui/WidgetPath.h"

namespace eng::ui {
namespace {
constexpr const char* ALIGNMENTS[] = {"UpperLeft",  "UpperCenter",  "UpperRight",  "MiddleLeft", "MiddleCenter",
                                      "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
constexpr int MIDDLE_CENTER = 4;

int AlignmentIndex(const std::string& name) {
    for (int i = 0; i < 9; ++i)
        if (name == ALIGNMENTS[i]) return i;
    return -1;
}

Text::ChangeHook& Hook() {
    static Text::ChangeHook hook;
    return hook;
}
}  // namespace

void Text::OnCreate() {
    if (AlignmentIndex(alignment) < 0)
        Log::Engine("ui", ObjectPath(Object()) + ": unknown text alignment '" + alignment + "', using MiddleCenter");
}

void Text::SetText(std::string_view value) {
    if (content == value) return;
    content.assign(value);
    if (Hook()) Hook()(ObjectPath(Object()), content);
}

TextAlignH Text::AlignH() const {
    int i = AlignmentIndex(alignment);
    return static_cast<TextAlignH>((i < 0 ? MIDDLE_CENTER : i) % 3);
}

TextAlignV Text::AlignV() const {
    int i = AlignmentIndex(alignment);
    return static_cast<TextAlignV>((i < 0 ? MIDDLE_CENTER : i) / 3);
}

void Text::SetChangeHook(ChangeHook hook) { Hook() = std::move(hook); }

void Text::Describe(TypeBuilder<Text>& t) {
    t.Base("Graphic")
        .Field("text", &Text::content)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::bold)
        .Field("alignment", &Text::alignment);
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::Text, [](eng::TypeBuilder<eng::ui::Text>& t) { eng::ui::Text::Describe(t); });
