// A line or block of UTF-8 text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextFit.h"

namespace eng {
class Font;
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
// typed name can never restyle a label. With bestFit a text too long for its rect is drawn
// smaller, down to minFontSize, and broken at a space onto a second line when maxLines allows.
class Text : public Graphic {
    ENG_COMPONENT(Text)
public:
    int fontSize = 40;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bestFit = false;
    int minFontSize = 24;
    int maxLines = 1;

    Text();

    // The content as drawn with `font` in a rect of `box` at `scale` units per canvas unit
    // (fitted when bestFit is on); kept until the content, the rect or the scale changes.
    const FittedText& Fitted(const Font& font, glm::vec2 box, float scale) const;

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
    struct FitKey {
        std::string content;
        const Font* font = nullptr;
        glm::vec2 box{-1.0f};
        float scale = 0.0f;
        int fontSize = 0, minFontSize = 0, maxLines = 0;
        bool bestFit = false;
        uint64_t fontGeneration = 0;  // a face that arrives later may change the measure
    };
    mutable FitKey fitKey;
    mutable FittedText fitted;
};

}  // namespace eng::ui
