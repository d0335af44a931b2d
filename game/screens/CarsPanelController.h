// The garage: browse the 16 cars one at a time, see their ratings, unlock them with coins,
// paint an unlocked one in one of the colour options, and choose the car to drive.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {
class Material;
class MeshRenderer;
class Template;
}  // namespace eng
namespace eng::ui {
class Slider;
class Text;
}  // namespace eng::ui

namespace kurvo {

class CarsPanelController : public eng::Component {
    ENG_COMPONENT(CarsPanelController)
public:
    int currentCarIndex = 0;
    int totalCars = 0;
    // The palette position of the shown car: -1 after browsing to another car, else 0 to 60.
    int colorIndex = -1;
    std::vector<eng::Ref<eng::GameObject>> gameCarObjs;
    // A second object per car that this panel only ever hides.
    std::vector<eng::Ref<eng::GameObject>> gameLockedCarObjs;
    std::vector<eng::Ref<eng::MeshRenderer>> carChassisRenderers;
    std::vector<std::shared_ptr<eng::Material>> carsChasisMat;
    eng::Ref<eng::GameObject> lockObj;
    eng::Ref<eng::GameObject> carCostContainerObj;
    eng::Ref<eng::ui::Text> lockedCarCostText;
    eng::Ref<eng::GameObject> carUnlockBtnObj;
    eng::Ref<eng::GameObject> driveBtnObj;
    eng::Ref<eng::ui::Slider> carSpeedSlider;
    eng::Ref<eng::ui::Slider> carDriftSlider;
    eng::Ref<eng::ui::Slider> carWeightSlider;
    eng::Ref<eng::ui::Text> earnedCoinsText;
    eng::Ref<eng::ui::Text> totalGameWonText;
    eng::Ref<eng::ui::Text> levelNumberText;
    eng::Ref<eng::ui::Text> roundNumberText;
    eng::Ref<eng::ui::Slider> roundsSlider;
    std::shared_ptr<eng::Template> magicPoofPref;
    eng::Ref<eng::GameObject> magicPoofPoint;
    // The "Not enough coins" message, shown while the price flashes after an Unlock the coins do
    // not cover.
    eng::Ref<eng::GameObject> notEnoughCoinsObj;

    void OnEnable() override { Init(); }
    void OnDisable() override { EndCoinsWarning(); }

    void Init();
    void OnPreviousCarButtonClick();
    void OnNextCarButtonClick();
    void OnColorPalleteButtonClick();
    void OnCarUnlockButtonClick();
    void OnChooseCarButtonClick();
    void OnBackButtonClick();

    void UpdateSelectedCarColor();
    void DisableAllCars();
    void UpdateCarLockStatus();
    void DisplayCarSpecifications();
    void DisplayGameStatistics();
    void ChangeCarsColorToDefault();
    // The material the shown display car renders its chassis with: the renderer's material
    // whose name, cut at its first blank, is the chassis material's name; else that material.
    eng::Material* GetCarChassisMaterial();
    // The part of the name before its first blank (all of it when there is none).
    static std::string RemoveInstanceFromName(std::string_view name);

    // The price's colour steps of the warning, called by name.
    void FlashCoinsWarning();
    void EndCoinsWarning();

    static constexpr float WARNING_SECONDS = 1.6f;
    static constexpr float FLASH_SECONDS = 0.2f;

private:
    void Browse(int step);

    eng::Color priceColor;
    bool warning = false;
    int flashSteps = 0;  // colour changes left in the running warning
};

}  // namespace kurvo
