// The full-screen black flash that hides every screen change: it fades out, then switches off.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {
class LegacyAnimation;
namespace ui {
class Image;
}
}  // namespace eng

namespace kurvo {

class BlackFlashPanelController : public eng::Component {
    ENG_COMPONENT(BlackFlashPanelController)
public:
    static constexpr const char* FADE_ANIMATION = "FlashFadeOutAnim";

    eng::Ref<eng::ui::Image> myImage;
    eng::Ref<eng::LegacyAnimation> myAnimation;

    void OnCreate() override;
    void OnEnable() override;
    // Called by the end event of the fade.
    void OnFadeOutAnimationComplete();
};

}  // namespace kurvo
