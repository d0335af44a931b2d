/*
 * Chooses the scaler's match value from the shape of the screen. Creation runs
 * DoResolutionSettings, which tries the named ratio tests; each hands its constant to
 * ScreenMatches, which reads the size of this scene's screen and leaves the arithmetic to
 * RatioMatches. A screen that fits none of the constants leaves the scaler's value as it was.
 */
#include "game/presentation/MultipleResolutionSupport.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"

namespace kurvo {

namespace {

// Two decimals, halves to even (the default rounding mode), as whole hundredths so that the
// comparison is exact.
long Hundredths(float value) {
    return std::lrint(value * 100.0f);
}

}  // namespace

// For example, 1280 by 768 gives 1.6667, which becomes 167 hundredths and equals RATIO_16_TO_9,
// while 2048 by 1536 gives 133 and equals IPAD_RATIO. A height of zero or less matches nothing,
// which also keeps the division defined.
bool MultipleResolutionSupport::RatioMatches(int width, int height, float constant) {
    if (height <= 0) return false;
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    return Hundredths(ratio) == Hundredths(constant);
}

bool MultipleResolutionSupport::ScreenMatches(float constant) const {
    const eng::Vec2 screen = eng::ui::ScreenSizeOf(GetScene());
    return RatioMatches(static_cast<int>(screen.x), static_cast<int>(screen.y), constant);
}

bool MultipleResolutionSupport::IsIPad() const {
    return ScreenMatches(IPAD_RATIO);
}
bool MultipleResolutionSupport::Is16To10AspectRatio() const {
    return ScreenMatches(RATIO_16_TO_10);
}
bool MultipleResolutionSupport::Is16To9AspectRatio() const {
    return ScreenMatches(RATIO_16_TO_9);
}
bool MultipleResolutionSupport::IsIPhoneX() const {
    return ScreenMatches(IPHONE_X_RATIO);
}
bool MultipleResolutionSupport::IsIPhoneXPlus() const {
    return ScreenMatches(IPHONE_X_PLUS_RATIO);
}
bool MultipleResolutionSupport::IsSamsungGalaxy() const {
    return ScreenMatches(SAMSUNG_GALAXY_RATIO);
}

void MultipleResolutionSupport::DoResolutionSettings() {
    eng::ui::CanvasScaler* scaler = screenScaler.Get();
    if (!scaler) return;
    // In hundredths the constants are 133, 160, 167, 217, 216 and 206, so no screen passes two
    // tests and their order does not affect the result.
    if (IsIPad())
        scaler->matchWidthOrHeight = IPAD_MATCH;
    else if (Is16To10AspectRatio() || Is16To9AspectRatio() || IsIPhoneX() || IsIPhoneXPlus() ||
             IsSamsungGalaxy())
        scaler->matchWidthOrHeight = WIDE_MATCH;
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::MultipleResolutionSupport,
                       [](eng::TypeBuilder<kurvo::MultipleResolutionSupport>& t) {
                           t.Field("screenScaler", &kurvo::MultipleResolutionSupport::screenScaler)
                               .Op("DoResolutionSettings",
                                   &kurvo::MultipleResolutionSupport::DoResolutionSettings);
                       });
