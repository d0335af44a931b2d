// A line or block of UTF-8 text.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace eng::ui {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Upper, Middle, Lower };
// Where the text sits in its rect; in templates the value's name ("UpperLeft").
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// fontSize is in canvas units. The text is shown as it stands: no markup is interpreted, so a
// typed name can never restyle a label.
class Text : public Graphic {
    ENG_COMPONENT(Text)
public:
    int fontSize = 40;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;

    const std::string& text() const { return content; }
    // Every change of the content goes through here and reaches the change hook.
    void SetText(std::string_view value);
    TextAlignH AlignH() const { return static_cast<TextAlignH>(static_cast<int>(alignment) % 3); }
    TextAlignV AlignV() const { return static_cast<TextAlignV>(static_cast<int>(alignment) / 3); }

    // Called with the widget's path and its new content whenever a text's content changes
    // (the headless runner's trace). One hook for the process; an empty function removes it.
    using ChangeHook = std::function<void(const std::string& path, const std::string& text)>;
    static void SetChangeHook(ChangeHook hook);

    static void Describe(TypeBuilder<Text>& t);

private:
    std::string content;
};

}  // namespace eng::ui
