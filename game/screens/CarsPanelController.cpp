/*
 * Drives the garage around currentCarIndex, which the display, unlock, paint and choose steps all
 * read. Enabling the panel runs Init, which starts from the player's car; browsing then moves the
 * index without saving it. Unlocking and painting write to DataStorage at once, while the car
 * itself is saved only by OnChooseCarButtonClick. A failed unlock starts a timed warning that ends
 * by itself, or when the panel is disabled.
 */
#include "game/screens/CarsPanelController.h"

#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/Analytics.h"
#include "engine/services/Services.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/cars/PlayerCarController.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/GameStatisticsDisplay.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// An entry of a per-car list, or nothing when the list is shorter than the car tables.
template <class T>
auto At(const std::vector<T>& list, int index) -> decltype(&*list[0]) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    // An entry inside the list can be empty too. The result is a plain pointer that does not own
    // the object, whether the list holds Refs or shared pointers.
    return list[static_cast<size_t>(index)] ? &*list[static_cast<size_t>(index)] : nullptr;
}

void Show(const eng::Ref<eng::GameObject>& obj, bool on) {
    if (eng::GameObject* o = obj.Get()) o->SetActive(on);
}

void SetValue(const eng::Ref<eng::ui::Slider>& slider, float value) {
    if (eng::ui::Slider* s = slider.Get()) s->SetValue(value);
}

const eng::Color WARNING_RED{0.95f, 0.2f, 0.2f, 1.0f};

// Guards indexes into the per-car tables of DataCollection. This bound is separate from totalCars,
// which is the length of gameCarObjs.
bool ValidCar(int carIndex) {
    return carIndex >= 0 && carIndex < GameConstants::TOTAL_GAME_CARS;
}

}  // namespace

// The order matters: the index comes first because the later steps read it, totalCars must be set
// before DisableAllCars loops up to it, and hiding must come before UpdateCarLockStatus, which
// switches the current car on.
void CarsPanelController::Init() {
    const GameManager* game = GameManager::Instance();
    currentCarIndex = game ? game->PlayerCarIndex() : 0;
    totalCars = static_cast<int>(gameCarObjs.size());
    UpdateSelectedCarColor();
    DisableAllCars();
    UpdateCarLockStatus();
    DisplayCarSpecifications();
    DisplayGameStatistics();
}

void CarsPanelController::UpdateSelectedCarColor() {
    // A locked car keeps its material colour, and colorIndex stays as it was.
    if (DataStorage::RetrieveCarLockStatus(currentCarIndex) == 0) return;
    colorIndex = DataStorage::RetrievePlayerCarColorIndex();
    eng::Material* m = GetCarChassisMaterial();
    if (colorIndex >= 0 && colorIndex < DataCollection::CAR_COLOR_OPTION_COUNT) {
        if (m) m->color = DataCollection::CAR_COLOR_OPTIONS[static_cast<size_t>(colorIndex)];
        return;
    }
    // Reached when the stored index lies outside the palette, as after choosing a car that was
    // browsed to but not painted. The player's car then gets its default colour.
    const GameManager* game = GameManager::Instance();
    const int playerCar = game ? game->PlayerCarIndex() : 0;
    if (m && ValidCar(playerCar))
        m->color = DataCollection::CARS_DEFAULT_COLOR[static_cast<size_t>(playerCar)];
    colorIndex = 0;
}

eng::Material* CarsPanelController::GetCarChassisMaterial() {
    eng::Material* chassis = At(carsChasisMat, currentCarIndex);
    eng::MeshRenderer* renderer = At(carChassisRenderers, currentCarIndex);
    // A renderer material named "Paint (Instance)" is cut to "Paint" before the comparison. The
    // chassis name is compared uncut, so it can match only if it contains no blank itself. Without
    // a match the listed material is returned, and that is null when the car has no entry.
    if (renderer && chassis)
        for (const auto& m : renderer->sharedMaterials)
            if (m && RemoveInstanceFromName(m->name) == chassis->name) return m.get();
    return chassis;
}

std::string CarsPanelController::RemoveInstanceFromName(std::string_view name) {
    // The namespace qualifier is needed: the member hides the free function of the same name, so
    // an unqualified call would recurse forever.
    return std::string(kurvo::RemoveInstanceFromName(name));
}

void CarsPanelController::DisableAllCars() {
    for (int i = 0; i < totalCars; ++i)
        if (eng::GameObject* car = At(gameCarObjs, i)) car->SetActive(false);
    // Also bounded by totalCars, the length of the other list; At returns null where this list is
    // shorter.
    for (int i = 0; i < totalCars; ++i)
        if (eng::GameObject* car = At(gameLockedCarObjs, i)) car->SetActive(false);
}

void CarsPanelController::UpdateCarLockStatus() {
    if (eng::GameObject* car = At(gameCarObjs, currentCarIndex)) car->SetActive(true);
    // Read from storage on each call, so a caller that changes the lock must store it first.
    const bool unlocked = DataStorage::RetrieveCarLockStatus(currentCarIndex) == GameConstants::ON_STAT;
    Show(lockObj, !unlocked);
    Show(driveBtnObj, unlocked);
    Show(carUnlockBtnObj, !unlocked);
    Show(carCostContainerObj, !unlocked);
    // The price is written only for a locked car, since its container is hidden otherwise.
    if (!unlocked && ValidCar(currentCarIndex))
        if (eng::ui::Text* cost = lockedCarCostText.Get())
            cost->SetText(
                std::to_string(DataCollection::PLAYER_CARS_COST[static_cast<size_t>(currentCarIndex)]));
}

void CarsPanelController::DisplayCarSpecifications() {
    if (!ValidCar(currentCarIndex)) return;
    const auto car = static_cast<size_t>(currentCarIndex);
    SetValue(carSpeedSlider, DataCollection::PLAYER_CARS_SPEED[car]);
    SetValue(carDriftSlider, DataCollection::PLAYER_CARS_DRIFT[car]);
    SetValue(carWeightSlider, DataCollection::PLAYER_CARS_WEIGHT[car]);
}

void CarsPanelController::DisplayGameStatistics() {
    GameStatisticsDisplay{earnedCoinsText, totalGameWonText, levelNumberText, roundNumberText, roundsSlider}
        .Refresh();
}

void CarsPanelController::Browse(int step) {
    SoundManager::ButtonClick();
    DisableAllCars();
    // Wraps at both ends. With 16 cars, stepping back from 0 gives -1, whose remainder is still -1
    // in C++; adding 16 makes it 15. Stepping forward from 15 gives 16, which becomes 0. An empty
    // list skips this, as the remainder by zero is undefined.
    if (totalCars > 0) currentCarIndex = ((currentCarIndex + step) % totalCars + totalCars) % totalCars;
    UpdateCarLockStatus();
    // Forgets the previous car's palette position, so the first palette click on the new car
    // starts at colour 0.
    colorIndex = GameConstants::NO_COLOR;
    DisplayCarSpecifications();
}

void CarsPanelController::OnPreviousCarButtonClick() {
    Browse(-1);
}
void CarsPanelController::OnNextCarButtonClick() {
    Browse(+1);
}

void CarsPanelController::OnColorPalleteButtonClick() {
    SoundManager::ButtonClick();
    if (DataStorage::RetrieveCarLockStatus(currentCarIndex) == 0) return;
    colorIndex += 1;
    // Wraps after the last colour, from 60 back to 0, and also catches a negative index before it
    // is used on the table.
    if (colorIndex >= DataCollection::CAR_COLOR_OPTION_COUNT || colorIndex < 0) colorIndex = 0;
    const eng::Color color = DataCollection::CAR_COLOR_OPTIONS[static_cast<size_t>(colorIndex)];
    if (eng::Material* m = GetCarChassisMaterial()) m->color = color;
    // The live player car, if there is one, is painted together with the shown one, and the index
    // is stored straight away, so leaving with the back button keeps the new colour.
    if (PlayerCarController* human = PlayerCarController::Instance())
        if (std::shared_ptr<eng::Material> m = human->GetCarChassisMaterial()) m->color = color;
    DataStorage::StorePlayerCarColorIndex(colorIndex);
}

void CarsPanelController::OnCarUnlockButtonClick() {
    SoundManager::ButtonClick();
    if (!ValidCar(currentCarIndex)) return;
    int coins = DataStorage::RetrieveEarnedCoins();
    const int cost = DataCollection::PLAYER_CARS_COST[static_cast<size_t>(currentCarIndex)];
    // Having exactly the price is enough: 500 coins for a car costing 500 leave 0.
    if (coins < cost) {
        eng::Log::Debug("Not have enough coins!");
        // The player sees it too: the price flashes red beside a short message.
        EndCoinsWarning();
        // The colour is saved only after EndCoinsWarning has restored it. Otherwise a second press
        // in the middle of a flash would save the red as the normal colour.
        if (eng::ui::Text* price = lockedCarCostText.Get()) priceColor = price->color;
        Show(notEnoughCoinsObj, true);
        warning = true;
        // Five steps count down 4, 3, 2, 1, 0, so the price goes red, normal, red, normal, red.
        // The first step runs at once and the others follow 0.2 seconds apart, ending at about 0.8
        // seconds; the last red then stays until EndCoinsWarning at 1.6 seconds.
        flashSteps = 5;
        FlashCoinsWarning();
        InvokeRepeating("FlashCoinsWarning", FLASH_SECONDS, FLASH_SECONDS);
        Invoke("EndCoinsWarning", WARNING_SECONDS);
        return;
    }
    eng::Services::AnalyticsClient().LogEvent("CarPurchased", "CarIndex", currentCarIndex);
    coins -= cost;
    DataStorage::StoreEarnedCoins(coins);
    DataStorage::StoreCarLockStatus(currentCarIndex, GameConstants::ON_STAT);
    if (eng::ui::Text* text = earnedCoinsText.Get()) text->SetText(std::to_string(coins));
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayCarUnlockSound();
    if (magicPoofPref) {
        const eng::GameObject* point = magicPoofPoint.Get();
        // Without a spawn point the effect appears at the origin.
        const eng::Vec3 at = point ? point->GetTransform().position() : eng::Vec3(0);
        eng::Instantiate(magicPoofPref, at, eng::Quat(1, 0, 0, 0));
    }
    // Must follow StoreCarLockStatus, because it reads the stored status to replace the lock and
    // price with the drive button.
    UpdateCarLockStatus();
}

void CarsPanelController::FlashCoinsWarning() {
    // A call with no steps left changes nothing, so it cannot recolour the price after the warning
    // has ended.
    if (flashSteps <= 0) return;
    --flashSteps;
    const bool red = flashSteps % 2 == 0;
    if (eng::ui::Text* price = lockedCarCostText.Get()) price->color = red ? WARNING_RED : priceColor;
    if (flashSteps == 0) CancelInvoke("FlashCoinsWarning");
}

void CarsPanelController::EndCoinsWarning() {
    // Also runs on every disable and before each new warning. Without this test it would write
    // priceColor to the label when no warning had saved a colour there.
    if (!warning) return;
    warning = false;
    flashSteps = 0;
    CancelInvoke("FlashCoinsWarning");
    // Drops the pending end call too, so that the timer of an earlier warning cannot cut a new one
    // short.
    CancelInvoke("EndCoinsWarning");
    Show(notEnoughCoinsObj, false);
    if (eng::ui::Text* price = lockedCarCostText.Get()) price->color = priceColor;
}

void CarsPanelController::OnChooseCarButtonClick() {
    SoundManager::ButtonClick();
    if (GameManager* game = GameManager::Instance()) game->SetPlayerCarIndex(currentCarIndex);
    DataStorage::StorePlayerCarIndex(currentCarIndex);
    // After browsing without painting this stores NO_COLOR, which UpdateSelectedCarColor later
    // treats as the default colour.
    DataStorage::StorePlayerCarColorIndex(colorIndex);
    if (GameController* match = GameController::Instance()) match->UpdatePlayerCar();
    ChangeCarsColorToDefault();
    if (ScreenController* screens = ScreenController::Instance()) {
        // The flash goes up first to cover the change of panels.
        screens->ActivateBlackFlashPanel(true);
        screens->ActivateCarsPanel(false);
        screens->ActivateMainMenuPanel(true);
    }
}

// Resets the listed materials of all cars but the chosen one, which keeps its paint. The loop ends
// at the shorter of the material list and the car tables.
void CarsPanelController::ChangeCarsColorToDefault() {
    for (int i = 0; i < static_cast<int>(carsChasisMat.size()) && ValidCar(i); ++i)
        if (i != currentCarIndex)
            if (eng::Material* m = At(carsChasisMat, i))
                m->color = DataCollection::CARS_DEFAULT_COLOR[static_cast<size_t>(i)];
}

// Leaves without saving currentCarIndex, so the next Init shows GameManager's car again.
void CarsPanelController::OnBackButtonClick() {
    SoundManager::ButtonClick();
    if (ScreenController* screens = ScreenController::Instance()) {
        screens->ActivateBlackFlashPanel(true);
        screens->ActivateMainMenuPanel(true);
        screens->ActivateCarsPanel(false);
    }
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::CarsPanelController, [](eng::TypeBuilder<kurvo::CarsPanelController>& t) {
    using C = kurvo::CarsPanelController;
    // InvokeRepeating, Invoke and CancelInvoke use the strings "FlashCoinsWarning" and
    // "EndCoinsWarning", so a rename has to change both those calls and the Op entries here.
    t.Field("currentCarIndex", &C::currentCarIndex)
        .Field("totalCars", &C::totalCars)
        .Field("colorIndex", &C::colorIndex)
        .Field("gameCarObjs", &C::gameCarObjs)
        .Field("gameLockedCarObjs", &C::gameLockedCarObjs)
        .Field("carChassisRenderers", &C::carChassisRenderers)
        .Field("carsChasisMat", &C::carsChasisMat)
        .Field("lockObj", &C::lockObj)
        .Field("carCostContainerObj", &C::carCostContainerObj)
        .Field("lockedCarCostText", &C::lockedCarCostText)
        .Field("carUnlockBtnObj", &C::carUnlockBtnObj)
        .Field("driveBtnObj", &C::driveBtnObj)
        .Field("carSpeedSlider", &C::carSpeedSlider)
        .Field("carDriftSlider", &C::carDriftSlider)
        .Field("carWeightSlider", &C::carWeightSlider)
        .Field("earnedCoinsText", &C::earnedCoinsText)
        .Field("totalGameWonText", &C::totalGameWonText)
        .Field("levelNumberText", &C::levelNumberText)
        .Field("roundNumberText", &C::roundNumberText)
        .Field("roundsSlider", &C::roundsSlider)
        .Field("magicPoofPref", &C::magicPoofPref)
        .Field("magicPoofPoint", &C::magicPoofPoint)
        .Field("notEnoughCoinsObj", &C::notEnoughCoinsObj)
        .Op("Init", &C::Init)
        .Op("OnPreviousCarButtonClick", &C::OnPreviousCarButtonClick)
        .Op("OnNextCarButtonClick", &C::OnNextCarButtonClick)
        .Op("OnColorPalleteButtonClick", &C::OnColorPalleteButtonClick)
        .Op("OnCarUnlockButtonClick", &C::OnCarUnlockButtonClick)
        .Op("OnChooseCarButtonClick", &C::OnChooseCarButtonClick)
        .Op("OnBackButtonClick", &C::OnBackButtonClick)
        .Op("FlashCoinsWarning", &C::FlashCoinsWarning)
        .Op("EndCoinsWarning", &C::EndCoinsWarning);
});
