// The five statistics widgets the main menu and the garage both show: coins, games won, level,
// the round label and the round slider.
#pragma once
#include "engine/core/Handle.h"

namespace eng::ui {
class Slider;
class Text;
}  // namespace eng::ui

namespace kurvo {

struct GameStatisticsDisplay {
    eng::Ref<eng::ui::Text> earnedCoinsText;
    eng::Ref<eng::ui::Text> totalGameWonText;
    eng::Ref<eng::ui::Text> levelNumberText;
    eng::Ref<eng::ui::Text> roundNumberText;
    eng::Ref<eng::ui::Slider> roundsSlider;

    // Stored coins and wins, the game state's level, "Round-" and the round within the level.
    void Refresh() const;
};

}  // namespace kurvo
