/*
 * Runs one fade for each activation of its object. OnCreate looks up the image and animation on
 * the same object, OnEnable starts the fade and blocks input, and the completion handler undoes
 * both and deactivates the object, so that the next activation triggers OnEnable again.
 */
#include "game/screens/BlackFlashPanelController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/render/LegacyAnimation.h"
#include "engine/ui/Image.h"

namespace kurvo {

void BlackFlashPanelController::OnCreate() {
    myImage = Object().GetComponent<eng::ui::Image>();
    myAnimation = Object().GetComponent<eng::LegacyAnimation>();
}

void BlackFlashPanelController::OnEnable() {
    if (auto* animation = myAnimation.Get()) animation->Play(FADE_ANIMATION);
    // Nothing behind the flash can be pressed while it covers the screen.
    if (auto* image = myImage.Get()) image->raycastTarget = true;
}

void BlackFlashPanelController::OnFadeOutAnimationComplete() {
    if (auto* image = myImage.Get()) {
        // Back to opaque black, so the next flash does not begin with the faded colour.
        image->color = eng::Color{0, 0, 0, 1};
        image->raycastTarget = false;
    }
    Object().SetActive(false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::BlackFlashPanelController,
                       [](eng::TypeBuilder<kurvo::BlackFlashPanelController>& t) {
                           t.Op("OnFadeOutAnimationComplete",
                                &kurvo::BlackFlashPanelController::OnFadeOutAnimationComplete);
                       });
