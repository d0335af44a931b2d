#include "engine/ui/Text.h"

#include "engine/core/Reflection.h"
#include "engine/ui/WidgetPath.h"

namespace eng::ui {
namespace {
Text::ChangeHook& Hook() {
    static Text::ChangeHook hook;
    return hook;
}
}  // namespace

void Text::SetText(std::string_view value) {
    if (content == value) return;
    content.assign(value);
    if (Hook()) Hook()(ObjectPath(Object()), content);
}

void Text::SetChangeHook(ChangeHook hook) {
    Hook() = std::move(hook);
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Base("Graphic")
        .Field("text", &Text::content)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::bold)
        .Field("alignment", &Text::alignment);
}

}  // namespace eng::ui

ENG_REGISTER_ENUM(eng::ui::TextAnchor, {{"UpperLeft", eng::ui::TextAnchor::UpperLeft},
                                        {"UpperCenter", eng::ui::TextAnchor::UpperCenter},
                                        {"UpperRight", eng::ui::TextAnchor::UpperRight},
                                        {"MiddleLeft", eng::ui::TextAnchor::MiddleLeft},
                                        {"MiddleCenter", eng::ui::TextAnchor::MiddleCenter},
                                        {"MiddleRight", eng::ui::TextAnchor::MiddleRight},
                                        {"LowerLeft", eng::ui::TextAnchor::LowerLeft},
                                        {"LowerCenter", eng::ui::TextAnchor::LowerCenter},
                                        {"LowerRight", eng::ui::TextAnchor::LowerRight}});
ENG_REGISTER_COMPONENT(eng::ui::Text, [](eng::TypeBuilder<eng::ui::Text>& t) { eng::ui::Text::Describe(t); });
