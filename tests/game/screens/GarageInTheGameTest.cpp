// The garage as the player reaches it in the scene Game: through the main menu, by touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WidgetPress.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/match/GameController.h"
#include "tests/support/GameFixture.h"

namespace {

using kurvo::DataCollection;
using kurvo::DataStorage;

// Runs the whole Game scene with user interface and a null audio backend. The interface system is
// declared after the fixture and so is destroyed before it, which is why the destructor takes both
// systems off the engine while everything still exists.
struct GameRig {
    eng::AudioSystem audio{eng::AudioBackend::Null};
    test::GameFixture f;
    eng::ui::UiSystem ui;
    eng::AssetLibrary library;

    // The storage is filled and the systems are added before the scene loads, so that whatever
    // starts with the scene finds them. The 40 frames let it settle before the first touch.
    explicit GameRig(int coins) {
        f.engine.AddSystem(audio);
        f.engine.AddSystem(ui);
        DataStorage::StoreGameFirstRunStatus(0);
        DataStorage::StoreEarnedCoins(coins);
        eng::InstallSceneLoader(f.engine);
        f.engine.LoadScene("Game");
        f.Frames(40);
    }
    ~GameRig() {
        f.engine.RemoveSystem(ui);
        f.engine.RemoveSystem(audio);
    }
    // Sends a touch to the widget through the input, so a widget that is covered fails the test,
    // and the message names what took the touch instead. A failure here does not end the test.
    void Press(const std::string& path) {
        eng::ui::PressResult r = eng::ui::PressWidget(f.engine, f.input, path);
        EXPECT_TRUE(r.reached) << path << ": " << r.message << " (taken by " << r.takenBy << ")";
        f.Frames(40);  // the black flash fades before the next touch
    }
    // Looks at the whole chain of parents, so a widget in a closed panel is not active. A path
    // that finds nothing also gives false, so false does not tell a hidden object from an absent
    // one.
    bool Active(const std::string& path) {
        eng::GameObject* o = f.scene().Find(path);
        return o && o->activeInHierarchy();
    }
    // Reads the paint of a showroom car from its chassis. The number is padded to two digits to
    // match the object names, so car 3 is looked up as Garage/Cars/Car03/Base/Chassis.
    eng::Color DisplayColor(int car) {
        char path[64];
        std::snprintf(path, sizeof path, "Garage/Cars/Car%02d/Base/Chassis", car);
        eng::GameObject* chassis = f.scene().Find(path);
        EXPECT_NE(chassis, nullptr) << path;
        if (!chassis) return {};
        // A chassis can carry several materials, and the first whose name begins with "Car" is
        // taken as the paint. rfind with position 0 matches at the start of the name only.
        for (auto& m : chassis->GetComponent<eng::MeshRenderer>()->sharedMaterials)
            if (m->name.rfind("Car", 0) == 0) return m->color;
        return {};
    }
};

// Walks through the garage once with 600 coins: car 3 costs 500, which leaves 100. The car is
// unlocked and painted but never chosen, so at the end the stored car is still 0 while the stored
// colour has become option 0.
TEST(GarageInTheGame, BrowseUnlockPaintAndBack) {
    GameRig rig(600);
    ASSERT_TRUE(rig.Active("Canvas/MainMenu"));
    // Kept from before the garage opens, because the showroom camera takes over as main camera and
    // this one has to be main again after Back.
    eng::Camera* gameCamera = eng::Camera::Main();
    ASSERT_NE(gameCamera, nullptr);

    rig.Press("Canvas/MainMenu/Column/CarsButton");
    ASSERT_TRUE(rig.Active("Canvas/Cars"));
    EXPECT_FALSE(rig.Active("Canvas/MainMenu"));
    EXPECT_TRUE(rig.Active("Garage"));
    // The showroom's own camera shows the car while the garage is open.
    EXPECT_EQ(eng::Camera::Main(), rig.f.scene().Find("Garage/Camera")->GetComponent<eng::Camera>());
    EXPECT_TRUE(rig.Active("Garage/Cars/Car00"));
    EXPECT_EQ(rig.f.scene().Find("Canvas/Cars/TopBar/Coins/CoinsText")->GetComponent<eng::ui::Text>()->text(),
              "600");

    for (int i = 0; i < 3; ++i) rig.Press("Canvas/Cars/NextButton");
    EXPECT_TRUE(rig.Active("Garage/Cars/Car03"));
    EXPECT_FALSE(rig.Active("Garage/Cars/Car00"));
    EXPECT_TRUE(rig.Active("Canvas/Cars/Lock"));
    EXPECT_EQ(rig.f.scene().Find("Canvas/Cars/Buy/Price/CostText")->GetComponent<eng::ui::Text>()->text(),
              "500");
    rig.Press("Canvas/Cars/Buy/UnlockButton");
    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 100);
    // A lock status of 1 means unlocked; 0 is a car that still has to be bought.
    EXPECT_EQ(DataStorage::RetrieveCarLockStatus(3), 1);
    EXPECT_FALSE(rig.Active("Canvas/Cars/Lock"));
    EXPECT_TRUE(rig.Active("Canvas/Cars/Buy/ChooseButton"));
    // The first event comes from opening the game. Browsing through the cars adds none.
    EXPECT_EQ(rig.f.EventNames(), (std::vector<std::string>{"GameOpened", "CarPurchased"}));

    // The first tap from no colour paints option 0 on the shown car and on the human's car.
    rig.Press("Canvas/Cars/PaletteButton");
    EXPECT_EQ(rig.DisplayColor(3), DataCollection::CAR_COLOR_OPTIONS[0]);
    auto* human = kurvo::PlayerCarController::Instance();
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->GetCarChassisMaterial()->color, DataCollection::CAR_COLOR_OPTIONS[0]);

    rig.Press("Canvas/Cars/BackButton");
    EXPECT_TRUE(rig.Active("Canvas/MainMenu"));
    EXPECT_FALSE(rig.Active("Garage"));
    EXPECT_EQ(eng::Camera::Main(), gameCamera);
    EXPECT_EQ(DataStorage::RetrievePlayerCarColorIndex(), 0);
    EXPECT_EQ(DataStorage::RetrievePlayerCarIndex(), 0);
}

// UNLOCK with too few coins answers the player: the price flashes red beside "Not enough
// coins" for a moment, the debug line is written, and nothing is bought.
TEST(GarageInTheGame, UnlockWithTooFewCoinsFlashesThePriceAndSaysSo) {
    // One coin short of the price of 500, the closest case that must still be refused.
    GameRig rig(499);
    std::vector<std::string> lines;
    // The recorder writes into the local vector by reference, so the id is kept to remove it at
    // the end of the test.
    const int recorder = eng::Log::AddRecorder([&](const std::string& line) { lines.push_back(line); });
    rig.Press("Canvas/MainMenu/Column/CarsButton");
    for (int i = 0; i < 3; ++i) rig.Press("Canvas/Cars/NextButton");
    eng::ui::Text* price =
        rig.f.scene().Find("Canvas/Cars/Buy/Price/CostText")->GetComponent<eng::ui::Text>();
    const eng::Color normal = price->color;
    EXPECT_FALSE(rig.Active("Canvas/Cars/NotEnoughCoins"));

    // Press is not used for this touch, because the 40 frames it runs afterwards would use up part
    // of the flash that is about to be watched.
    eng::ui::PressResult r = eng::ui::PressWidget(rig.f.engine, rig.f.input, "Canvas/Cars/Buy/UnlockButton");
    ASSERT_TRUE(r.reached) << r.message;
    EXPECT_TRUE(rig.Active("Canvas/Cars/NotEnoughCoins"));
    EXPECT_EQ(rig.f.scene().Find("Canvas/Cars/NotEnoughCoins/Label")->GetComponent<eng::ui::Text>()->text(),
              "Not enough coins");
    // Keeps a colour only when it differs from the last one kept, so the list holds the changes
    // and not the frames. Red, normal and red again give three entries, however many frames each
    // lasts.
    std::vector<eng::Color> colors;
    for (int frame = 0; frame < 60; ++frame) {  // a second: red, back, red again
        if (colors.empty() || !(colors.back() == price->color)) colors.push_back(price->color);
        rig.f.Frames(1);
    }
    ASSERT_GE(colors.size(), 3u);
    // The red is only checked roughly, by a strong red and a weak green part, while the later
    // entries must match exactly.
    EXPECT_GT(colors[0].r, 0.8f);
    EXPECT_LT(colors[0].g, 0.4f);
    EXPECT_EQ(colors[1], normal);
    EXPECT_EQ(colors[2], colors[0]);
    // With these frames about two seconds have passed since the touch, and both the message and
    // the red must be gone.
    rig.f.Frames(60);
    EXPECT_FALSE(rig.Active("Canvas/Cars/NotEnoughCoins"));
    EXPECT_EQ(price->color, normal);
    // Exactly one line, so a single touch must not be handled twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Not have enough coins!"), 1);
    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 499);
    EXPECT_EQ(DataStorage::RetrieveCarLockStatus(3), 0);
    eng::Log::RemoveRecorder(recorder);
}

// Choosing another car replaces the human's car in the arena at once: the new car wears its
// default colour, and the old car's entry stays stale in the match list until the first death.
TEST(GarageInTheGame, ChooseReplacesTheHumansCar) {
    GameRig rig(1000);
    auto* match = kurvo::GameController::Instance();
    ASSERT_NE(match, nullptr);
    // A Ref turns false once its object is destroyed, which lets the test see below that the old
    // car is really gone. A plain pointer could not tell.
    eng::Ref<kurvo::PlayerCarController> oldCar = kurvo::PlayerCarController::Instance();
    ASSERT_TRUE(oldCar);
    ASSERT_EQ(match->gamePlayCarList.size(), 1u);

    rig.Press("Canvas/MainMenu/Column/CarsButton");
    for (int i = 0; i < 5; ++i) rig.Press("Canvas/Cars/NextButton");
    rig.Press("Canvas/Cars/Buy/UnlockButton");
    rig.Press("Canvas/Cars/Buy/ChooseButton");
    EXPECT_TRUE(rig.Active("Canvas/MainMenu"));
    EXPECT_FALSE(rig.Active("Garage"));
    EXPECT_EQ(DataStorage::RetrievePlayerCarIndex(), 5);
    // An index of -1 means that no colour option is picked, and the car then wears the default
    // colour of its own model.
    EXPECT_EQ(DataStorage::RetrievePlayerCarColorIndex(), -1);

    auto* newCar = kurvo::PlayerCarController::Instance();
    ASSERT_NE(newCar, nullptr);
    EXPECT_FALSE(oldCar);
    EXPECT_EQ(newCar->GetCarChassisMaterial()->color, DataCollection::CARS_DEFAULT_COLOR[5]);
    // The new car is appended and the old entry is not taken out: entry 0 is now a dead reference
    // and entry 1 the new car.
    ASSERT_EQ(match->gamePlayCarList.size(), 2u);
    EXPECT_FALSE(match->gamePlayCarList[0]);
    EXPECT_EQ(match->gamePlayCarList[1].Get(), &newCar->Object());

    rig.Press("Canvas/MainMenu/Column/PlayButton");
    // Four seconds of frames, enough for the lobby to end and the match to start.
    rig.f.Frames(240);
    ASSERT_TRUE(kurvo::GameController::gameStarted);
    const size_t inPlay = match->gamePlayCarList.size();
    ASSERT_EQ(inPlay, 11u);  // the stale entry, the human and nine rivals
    // The rivals are added behind the human's car, so the last entry is one of them.
    kurvo::AICarMovement* rival = match->gamePlayCarList.back()->GetComponent<kurvo::AICarMovement>();
    ASSERT_NE(rival, nullptr);
    // One death removes two entries, the rival itself and the stale one: 11 becomes 9, the human
    // and eight rivals. Code that walks the list before the first death has to expect a dead
    // reference in it.
    rival->EnemyDied();
    EXPECT_EQ(match->gamePlayCarList.size(), inPlay - 2);
    for (const auto& car : match->gamePlayCarList) EXPECT_TRUE(car);
    // The flag is static and outlives the rig, so it is put back for the tests that follow.
    kurvo::GameController::gameStarted = false;
}

}  // namespace
