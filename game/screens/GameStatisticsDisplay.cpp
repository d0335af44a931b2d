/*
 * Copies the stored totals and the current round and level into whichever widgets are set,
 * skipping the others. It follows no changes by itself, so its owner must call Refresh again after
 * a value changes.
 */
#include "game/screens/GameStatisticsDisplay.h"

#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/data/DataStorage.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

void SetText(const eng::Ref<eng::ui::Text>& widget, const std::string& text) {
    if (eng::ui::Text* t = widget.Get()) t->SetText(text);
}

}  // namespace

void GameStatisticsDisplay::Refresh() const {
    const GameManager* game = GameManager::Instance();
    const int level = game ? game->CurrentLevelNumber() : 0;
    // The index counts from 0 and the display from 1: index 2 gives "Round-3" and a slider value
    // of 3.
    const int round = eng::AddSaturated(game ? game->CurrentRoundIndex() : 0, 1);
    SetText(earnedCoinsText, std::to_string(DataStorage::RetrieveEarnedCoins()));
    SetText(totalGameWonText, std::to_string(DataStorage::RetrieveTotalGameWon()));
    SetText(levelNumberText, std::to_string(level));
    SetText(roundNumberText, "Round-" + std::to_string(round));
    if (eng::ui::Slider* slider = roundsSlider.Get()) slider->SetValue(static_cast<float>(round));
}

}  // namespace kurvo
