// The one table of execution orders. Inside every phase (creation, enabling, start, frame,
// physics step) components run by this value, lower first, then by creation sequence.
// Types not listed run at 0.
#include <utility>

#include "engine/core/Reflection.h"

namespace {

struct ExecutionOrderTable {
    ExecutionOrderTable() {
        const std::pair<const char*, int> table[] = {
            // Shared state and the managers exist before anything that uses them is created.
            {"GameManager", -1000},
            {"ScreenController", -900},
            {"SoundManager", -900},
            {"AdMobAdsController", -900},
            // The bootstrap runs after the singletons it calls.
            {"KurvoController", -800},
            // The main menu copies the stored settings before any car reads them at its start.
            {"MainMenuPanelController", -500},
            // A car's controller paints the chassis before its movement takes the material copies.
            {"PlayerCarController", -100},
            {"AICarController", -100},
            {"PlayerCarMovement", 0},
            {"AICarMovement", 0},
            // The camera follows the car after the car has moved in this frame.
            {"CameraFollow", 100},
        };
        for (auto& [type, order] : table) eng::TypeRegistry::Get().SetOrder(type, order);
    }
};
const ExecutionOrderTable executionOrderTable;

}  // namespace
