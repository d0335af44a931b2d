/*
 * Drives the garage panel through its button handlers: browsing, unlocking, painting and choosing
 * a car. Results are read back from the active objects, the sliders and texts, DataStorage, and
 * the recorded sounds, analytics lines and log lines. Opening the panel takes its starting car
 * from playerCarIndex and its paint from the stored colour index, so a test sets those before it
 * calls Open. Cars 0 to 2 start unlocked, and the tests count on the others being locked unless
 * they unlock them first.
 */
#include "game/screens/CarsPanelController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/data/DataCollection.h"
#include "tests/game/screens/ScreenRig.h"

namespace {

using kurvo::CarsPanelController;
using kurvo::DataCollection;
using kurvo::DataStorage;

// Returns a new material on each call, so painting one car's body can't colour another's. The name
// matters as well: a renderer's own copy keeps it, with " (Instance)" added.
std::shared_ptr<eng::Material> NamedMaterial(const std::string& name, eng::Color color) {
    auto m = std::make_shared<eng::Material>();
    m->name = name;
    m->color = color;
    return m;
}

// The garage panel with 16 display cars, each rendering dark glass and its chassis material.
struct GarageRig : test::ScreenRig {
    eng::GameObject& panel;
    CarsPanelController& garage;
    std::vector<eng::GameObject*> cars;
    std::vector<eng::MeshRenderer*> chassis;
    std::vector<std::string> debugLines;
    int recorder = 0;

    // Members are initialised in the order they are declared, so panel has to stay above garage,
    // which adds its component to it. Both rely on the screens that the ScreenRig base has already
    // made.
    GarageRig() : panel(*screens->carsPanel), garage(panel.AddComponent<CarsPanelController>()) {
        auto glass = NamedMaterial("CarGlass", eng::Color(0.1f, 0.1f, 0.1f));
        for (int i = 0; i < 16; ++i) {
            eng::GameObject& car = Child(*screens->carsGarrageObj, "Car" + std::to_string(i));
            eng::GameObject& locked = Child(*screens->carsGarrageObj, "Locked" + std::to_string(i));
            auto& renderer = Child(car, "Chassis").AddComponent<eng::MeshRenderer>();
            auto body = NamedMaterial("Car" + std::to_string(i) + "Body", eng::Color(0.5f, 0.5f, 0.5f));
            // The body sits in slot 1, behind the glass that all cars share, so code that simply
            // took the first material would paint the windows.
            renderer.sharedMaterials = {glass, body};
            garage.gameCarObjs.push_back(car);
            garage.gameLockedCarObjs.push_back(locked);
            garage.carChassisRenderers.push_back(renderer);
            // This is the same object as in the renderer's slot 1, so at this point a colour
            // change through either one shows in both. They part once the renderer makes its own
            // copies.
            garage.carsChasisMat.push_back(body);
            cars.push_back(&car);
            chassis.push_back(&renderer);
        }
        garage.lockObj = Child(panel, "Lock");
        garage.carCostContainerObj = Child(panel, "Price");
        garage.lockedCarCostText = AddText(*garage.carCostContainerObj, "Cost");
        garage.carUnlockBtnObj = Child(panel, "Unlock");
        garage.driveBtnObj = Child(panel, "Choose");
        garage.carSpeedSlider = AddSlider(panel, "Speed", 20);
        garage.carDriftSlider = AddSlider(panel, "Drift", 8);
        garage.carWeightSlider = AddSlider(panel, "Weight", 2.5f);
        garage.earnedCoinsText = AddText(panel, "Coins");
        garage.totalGameWonText = AddText(panel, "Won");
        garage.levelNumberText = AddText(panel, "Level");
        garage.roundNumberText = AddText(panel, "Round");
        garage.roundsSlider = AddSlider(panel, "Rounds", 3);
        // The status 1 means unlocked. Cars 3 to 15 get no entry, and the tests that open cars 3,
        // 4, 14 and 15 expect them to be locked.
        for (int car = 0; car < 3; ++car) DataStorage::StoreCarLockStatus(car, 1);
        // The callback keeps a pointer to this rig, so the rig must stay where it was built and
        // must remove the recorder before it goes.
        recorder = eng::Log::AddRecorder([this](const std::string& line) { debugLines.push_back(line); });
    }
    // The destructor body runs before the members are destroyed, so no log line can reach
    // debugLines after it is gone.
    ~GarageRig() { eng::Log::RemoveRecorder(recorder); }

    void Open() { screens->ActivateCarsPanel(true); }
    // Gives the index of the active display car, or -1 if none is active. With cars 2 and 5 both
    // active, the check fails on reaching 5, and 5 is returned.
    int ShownCar() const {
        int shown = -1;
        for (int i = 0; i < 16; ++i)
            if (cars[static_cast<size_t>(i)]->activeSelf()) {
                // This has to be an EXPECT, since the ASSERT macros return without a value and
                // don't compile in a function that returns int.
                EXPECT_EQ(shown, -1) << "two cars shown";
                shown = i;
            }
        return shown;
    }
    // The lock object gives the answer, and the other three must agree with it: price and unlock
    // button shown together with it, choose button shown in its place. Each call therefore checks
    // the whole locked or unlocked layout.
    bool Locked() const {
        const bool locked = garage.lockObj->activeSelf();
        EXPECT_EQ(garage.carCostContainerObj->activeSelf(), locked);
        EXPECT_EQ(garage.carUnlockBtnObj->activeSelf(), locked);
        EXPECT_EQ(garage.driveBtnObj->activeSelf(), !locked);
        return locked;
    }
    eng::Color ChassisColor(int car) const { return garage.carsChasisMat[static_cast<size_t>(car)]->color; }
};

TEST(Garage, OpensOnTheChosenCarAndBrowsingWrapsBothWays) {
    GarageRig rig;
    rig.game->playerCarIndex = 0;
    rig.Open();
    EXPECT_EQ(rig.garage.totalCars, 16);
    EXPECT_EQ(rig.ShownCar(), 0);
    // The steps share one rig and carry on from each other, so their order matters. Going back
    // from car 0 gives 15, and going on from 15 gives 0 again.
    struct Step {
        bool next;
        int car;
        bool locked;
    } steps[] = {{false, 15, true}, {true, 0, false},  {true, 1, false},
                 {false, 0, false}, {false, 15, true}, {false, 14, true}};
    for (const Step& s : steps) {
        if (s.next)
            rig.garage.OnNextCarButtonClick();
        else
            rig.garage.OnPreviousCarButtonClick();
        SCOPED_TRACE(s.car);
        EXPECT_EQ(rig.garage.currentCarIndex, s.car);
        EXPECT_EQ(rig.ShownCar(), s.car);
        EXPECT_EQ(rig.Locked(), s.locked);
        // Browsing puts the palette at -1, before the first option, whereas opening the panel
        // leaves it at 0.
        EXPECT_EQ(rig.garage.colorIndex, -1);
        const auto car = static_cast<size_t>(s.car);
        EXPECT_FLOAT_EQ(rig.garage.carSpeedSlider->value(), DataCollection::PLAYER_CARS_SPEED[car]);
        EXPECT_FLOAT_EQ(rig.garage.carDriftSlider->value(), DataCollection::PLAYER_CARS_DRIFT[car]);
        EXPECT_FLOAT_EQ(rig.garage.carWeightSlider->value(), DataCollection::PLAYER_CARS_WEIGHT[car]);
        if (s.locked) {
            EXPECT_EQ(rig.garage.lockedCarCostText->text(),
                      std::to_string(DataCollection::PLAYER_CARS_COST[car]));
        }
    }
    // The separate locked models stay hidden even for locked cars, which are shown as the normal
    // car plus the lock.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(rig.garage.gameLockedCarObjs[static_cast<size_t>(i)]->activeSelf());
}

struct UnlockCase {
    int coins;
    bool unlocks;
};

class GarageUnlock : public testing::TestWithParam<UnlockCase> {};

// The two cases sit on either side of the price: 500 coins buy the car and leave 0, while 499
// change neither the coins nor the lock.
TEST_P(GarageUnlock, CarThreeCostsFiveHundred) {
    const UnlockCase& c = GetParam();
    GarageRig rig;
    DataStorage::StoreEarnedCoins(c.coins);
    rig.game->playerCarIndex = 3;
    rig.Open();
    ASSERT_TRUE(rig.Locked());
    EXPECT_EQ(rig.garage.earnedCoinsText->text(), std::to_string(c.coins));
    // Drops the sounds made so far, so that Events holds just those that follow the unlock tap.
    rig.Mark();
    rig.garage.OnCarUnlockButtonClick();
    rig.f.Frames(1);

    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), c.unlocks ? 0 : c.coins);
    EXPECT_EQ(DataStorage::RetrieveCarLockStatus(3), c.unlocks ? 1 : 0);
    EXPECT_EQ(rig.Locked(), !c.unlocks);
    EXPECT_EQ(rig.garage.earnedCoinsText->text(), c.unlocks ? "0" : std::to_string(c.coins));
    if (c.unlocks) {
        EXPECT_EQ(rig.services.lines, std::vector<std::string>{"event CarPurchased CarIndex=3"});
        // The click comes first because it belongs to the tap itself, and it is heard in the
        // refused case too.
        EXPECT_EQ(rig.Events(), (std::vector<std::string>{"play Click", "play Unlock"}));
        EXPECT_TRUE(rig.debugLines.empty());
    } else {
        EXPECT_TRUE(rig.services.lines.empty());
        EXPECT_EQ(rig.Events(), std::vector<std::string>{"play Click"});
        EXPECT_EQ(rig.debugLines, std::vector<std::string>{"Not have enough coins!"});
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GarageUnlock,
                         testing::Values(UnlockCase{500, true}, UnlockCase{499, false}));

TEST(Garage, PaletteRunsFromNoColourThroughEveryOptionAndIsKeptAfterBack) {
    GarageRig rig;
    rig.game->playerCarIndex = 1;
    DataStorage::StorePlayerCarColorIndex(-1);
    rig.Open();
    // No colour chosen yet: the default colour is shown and the palette stands at 0.
    EXPECT_EQ(rig.ChassisColor(1), DataCollection::CARS_DEFAULT_COLOR[1]);
    EXPECT_EQ(rig.garage.colorIndex, 0);
    // Going to the next car and back returns to car 1 with the palette at -1, so that the first
    // tap below lands on option 0.
    rig.garage.OnNextCarButtonClick();
    rig.garage.OnPreviousCarButtonClick();
    ASSERT_EQ(rig.garage.colorIndex, -1);

    // The taps add up across the rows: one goes from -1 to 0, sixty more reach 60, and the next
    // wraps to 0. The last option is therefore 60, which makes 61 colours.
    struct Tap {
        int taps;
        int option;
    } taps[] = {{1, 0}, {60, 60}, {1, 0}};
    for (const Tap& t : taps) {
        for (int i = 0; i < t.taps; ++i) rig.garage.OnColorPalleteButtonClick();
        EXPECT_EQ(rig.garage.colorIndex, t.option);
        EXPECT_EQ(rig.ChassisColor(1), DataCollection::CAR_COLOR_OPTIONS[static_cast<size_t>(t.option)]);
        EXPECT_EQ(DataStorage::RetrievePlayerCarColorIndex(), t.option);
    }
    rig.garage.OnColorPalleteButtonClick();
    rig.garage.OnBackButtonClick();
    // The extra tap moved the palette from 0 to 1, and leaving by Back keeps that colour.
    EXPECT_EQ(DataStorage::RetrievePlayerCarColorIndex(), 1);
    EXPECT_TRUE(rig.Shown(rig.screens->mainMenuPanel));
    EXPECT_FALSE(rig.Shown(rig.screens->carsPanel));
    EXPECT_FALSE(rig.Shown(rig.screens->carsGarrageObj));
    EXPECT_TRUE(rig.Shown(rig.screens->blackFlashPanel));
    // Back keeps the paint but not the car: car 1 was on display, yet the stored choice still
    // reads 0.
    EXPECT_EQ(DataStorage::RetrievePlayerCarIndex(), 0);
}

TEST(Garage, PaletteOnALockedCarOnlyClicks) {
    GarageRig rig;
    rig.game->playerCarIndex = 4;
    rig.Open();
    const eng::Color before = rig.ChassisColor(4);
    rig.Mark();
    rig.garage.OnColorPalleteButtonClick();
    EXPECT_EQ(rig.ChassisColor(4), before);
    // Looks for the key rather than a value, so even writing the old index back would fail.
    // Opening the panel must not write it either.
    EXPECT_FALSE(rig.store.Has("PlayerCarColorIndex"));
    EXPECT_EQ(rig.Events(), std::vector<std::string>{"play Click"});
}

TEST(Garage, PaintsTheCopyTheDisplayCarRendersWith) {
    GarageRig rig;
    rig.game->playerCarIndex = 2;
    DataStorage::StorePlayerCarColorIndex(7);
    // The display car made its own copies, named "<name> (Instance)".
    eng::Material* own = rig.chassis[2]->materials()[1].get();
    ASSERT_EQ(own->name, "Car2Body (Instance)");
    rig.Open();
    // Compares pointers because the shared material and the copy have the same name once the
    // suffix is removed, so a name could not show which of them was found.
    EXPECT_EQ(rig.garage.GetCarChassisMaterial(), own);
    EXPECT_EQ(own->color, DataCollection::CAR_COLOR_OPTIONS[7]);
    EXPECT_EQ(CarsPanelController::RemoveInstanceFromName("Car2Body (Instance)"), "Car2Body");
    EXPECT_EQ(CarsPanelController::RemoveInstanceFromName("Car2Body"), "Car2Body");
}

TEST(Garage, ChooseStoresTheCarAndItsPalettePosition) {
    // A paletteTaps of -1 is a flag for starting at car 4 and browsing on to 5, which leaves the
    // palette at -1. The other cases open on car 5 with the palette at 0, so two taps store 2.
    struct Case {
        const char* label;
        int paletteTaps;
        int storedColor;
    } cases[] = {{"ChosenRightAway", 0, 0}, {"AfterBrowsing", -1, -1}, {"AfterTwoTaps", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GarageRig rig;
        // Car 5 has to be unlocked, because the palette does nothing but click on a locked car.
        DataStorage::StoreCarLockStatus(5, 1);
        rig.game->playerCarIndex = c.paletteTaps < 0 ? 4 : 5;
        rig.Open();
        if (c.paletteTaps < 0) rig.garage.OnNextCarButtonClick();
        for (int i = 0; i < c.paletteTaps; ++i) rig.garage.OnColorPalleteButtonClick();
        // Paints all the cars blue first, so that a car put back to its default can be told from
        // one left alone.
        for (int i = 0; i < 16; ++i)
            rig.garage.carsChasisMat[static_cast<size_t>(i)]->color = eng::Color(0, 0, 1);
        rig.garage.OnChooseCarButtonClick();
        EXPECT_EQ(rig.game->playerCarIndex, 5);
        EXPECT_EQ(DataStorage::RetrievePlayerCarIndex(), 5);
        EXPECT_EQ(DataStorage::RetrievePlayerCarColorIndex(), c.storedColor);
        // Every other display car goes back to its default colour; the chosen one keeps its paint.
        for (int i = 0; i < 16; ++i) {
            const eng::Color expected =
                i == 5 ? eng::Color(0, 0, 1) : DataCollection::CARS_DEFAULT_COLOR[static_cast<size_t>(i)];
            EXPECT_EQ(rig.ChassisColor(i), expected) << i;
        }
        EXPECT_TRUE(rig.Shown(rig.screens->mainMenuPanel));
        EXPECT_FALSE(rig.Shown(rig.screens->carsPanel));
        EXPECT_TRUE(rig.Shown(rig.screens->blackFlashPanel));
    }
}

}  // namespace
