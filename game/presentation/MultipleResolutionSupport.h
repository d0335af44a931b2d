// Sets the interface scaler's width/height match from the screen's aspect ratio, once, when
// the interface is created.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng::ui {
class CanvasScaler;
}  // namespace eng::ui

namespace kurvo {

class MultipleResolutionSupport : public eng::Component {
    ENG_COMPONENT(MultipleResolutionSupport)
public:
    eng::Ref<eng::ui::CanvasScaler> screenScaler;

    void OnCreate() override { DoResolutionSettings(); }
    void DoResolutionSettings();

    // Each test compares the screen's width/height ratio with its constant, both rounded to
    // two decimals. The ratios are landscape ratios.
    bool IsIPad() const;
    bool Is16To10AspectRatio() const;
    bool Is16To9AspectRatio() const;
    bool IsIPhoneX() const;
    bool IsIPhoneXPlus() const;
    bool IsSamsungGalaxy() const;

    // The same comparison for a given screen size: the single-precision ratio in hundredths,
    // rounded half to even, equals the constant's.
    static bool RatioMatches(int width, int height, float constant);

    static constexpr float IPAD_RATIO = 1.3333334f;
    static constexpr float RATIO_16_TO_10 = 1.6f;
    // Really 5:3; the name is the one the interface was tuned under.
    static constexpr float RATIO_16_TO_9 = 1.6666666f;
    static constexpr float IPHONE_X_RATIO = 2.1653333f;
    static constexpr float IPHONE_X_PLUS_RATIO = 2.164251f;
    static constexpr float SAMSUNG_GALAXY_RATIO = 2.0555556f;
    static constexpr float IPAD_MATCH = 0.8f;
    static constexpr float WIDE_MATCH = 1.0f;

private:
    bool ScreenMatches(float constant) const;
};

}  // namespace kurvo
