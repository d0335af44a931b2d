/*
 * Stores a label's string, reports its changes and works out how it is drawn. Fitted keeps its
 * last result beside the inputs it came from and recomputes when one differs, so the public fields
 * can be changed without any invalidating call. The change hook is shared by the whole process,
 * while the cached fit belongs to each text.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/ui/Font.h"
#include "engine/ui/WidgetPath.h"

namespace eng::ui {
namespace {
constexpr size_t LINE_ROOM = 128;
// Built on the first call, so it is ready whatever order static objects are initialised in.
Text::ChangeHook& Hook() {
    static Text::ChangeHook hook;
    return hook;
}
}  // namespace

// Built with a line's room, so that the first message of a panel first shown in a match (the
// winner's name) fits without the heap.
Text::Text() {
    content.reserve(LINE_ROOM);
}

void Text::SetText(std::string_view value) {
    // Setting the same text again does not reach the hook.
    if (content == value) return;
    content.assign(value);
    // Called after the assignment, so a hook that reads the widget sees the new text.
    if (Hook()) Hook()(ObjectPath(Object()), content);
}

const FittedText& Text::Fitted(const Font& font, glm::vec2 box, float scale) const {
    const FitKey& k = fitKey;  // compared field by field: no copy of the content each frame
    if (k.content == content && k.font == &font && k.box == box && k.scale == scale &&
        k.fontSize == fontSize && k.minFontSize == minFontSize && k.maxLines == maxLines &&
        k.bestFit == bestFit && k.fontGeneration == Font::Generation())
        return fitted;
    // A fontSize below 1 counts as 1. At scale 1.5, fontSize 40 gives 60 and a minFontSize of 24
    // gives 36.
    const float size = static_cast<float>(std::max(fontSize, 1)) * scale;
    if (bestFit) {
        fitted = FitText(font, content, box, size, static_cast<float>(minFontSize) * scale, maxLines);
    } else {
        // Without bestFit neither box nor maxLines has a say, so the text may overflow.
        fitted = {content, size, font.Measure(content, size)};
    }
    // One entry only: a call with other arguments overwrites the result that earlier references
    // point to.
    fitKey = {content, &font, box, scale, fontSize, minFontSize, maxLines, bestFit, Font::Generation()};
    return fitted;
}

void Text::SetChangeHook(ChangeHook hook) {
    Hook() = std::move(hook);
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Base("Graphic")
        .Field("text", &Text::content)
        .Field("fontSize", &Text::fontSize, Within{1, 1e3})
        .Field("bold", &Text::bold)
        .Field("alignment", &Text::alignment)
        .Field("bestFit", &Text::bestFit)
        .Field("minFontSize", &Text::minFontSize, Within{1, 1e3})
        .Field("maxLines", &Text::maxLines, Within{0, 1e3});
}

}  // namespace eng::ui

// AlignH and AlignV rely on the enumerators' order: MiddleRight is 5, so 5 % 3 = 2 is Right and 5
// / 3 = 1 is Middle.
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
