// The main menu: statistics, the player's name, and the Play, Cars, Settings and Rate buttons.
// Its first start settles the game's settings for the run.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng::ui {
class InputField;
class Slider;
class Text;
}  // namespace eng::ui

namespace kurvo {

class CameraFollow;

class MainMenuPanelController : public eng::Component {
    ENG_COMPONENT(MainMenuPanelController)
public:
    // The camera goes back to the menu view this long after the panel is shown.
    static constexpr float CAMERA_RESET_DELAY = 0.1f;
    static constexpr const char* RATE_LINK_PREFIX = "market://details?id=";

    eng::Ref<CameraFollow> cameraFollow;
    eng::Ref<eng::ui::InputField> playerNameText;
    eng::Ref<eng::ui::Text> earnedCoinsText;
    eng::Ref<eng::ui::Text> totalGameWonText;
    eng::Ref<eng::ui::Text> levelNumberText;
    eng::Ref<eng::ui::Text> roundNumberText;
    eng::Ref<eng::ui::Slider> roundsSlider;

    void OnEnable() override;
    void OnStart() override { Init(); }

    void Init();
    void DisplayGameStatistics();
    void OnPlayerNameEntered();
    void ResetCameraCoroutine();
    void OnPlayButtonClick();
    // What Play does after its click: the music, the camera's flight to the play view, the
    // lobby panel and the match. The pause dialog's Retry starts its new match the same way.
    static void StartMatch(CameraFollow* camera);
    void OnCarsButtonClick();
    void OnSettingsButtonClick();
    void OnRateGameButtonClick();

private:
    // The screens are templates apart from the scene's camera: without a set reference the
    // menu uses the camera of the scene.
    CameraFollow* Camera() const;
};

}  // namespace kurvo
