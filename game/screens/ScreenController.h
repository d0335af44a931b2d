// The one place that shows and hides every screen, and creates and destroys the round's
// scenery and gameplay objects.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace eng {
class Template;
}

namespace kurvo {

class ScreenController : public eng::Component {
    ENG_COMPONENT(ScreenController)
public:
    // Empty until OnCreate has run, so Instance() can give null before then.
    static inline eng::Ref<ScreenController> instance;
    static ScreenController* Instance() { return instance.Get(); }

    eng::Ref<eng::GameObject> mainMenuPanel;
    eng::Ref<eng::GameObject> gameOverPanel;
    eng::Ref<eng::GameObject> carsPanel;
    // Templates by round index.
    std::vector<std::shared_ptr<eng::Template>> gamePlayPrefs;
    // Picked by the same index as gamePlayPrefs, so a round needs its entry at the same position
    // in both lists.
    std::vector<std::shared_ptr<eng::Template>> environmentsPrefs;
    // Has no method of its own: ActivateCarsPanel switches it together with carsPanel.
    eng::Ref<eng::GameObject> carsGarrageObj;
    eng::Ref<eng::GameObject> gameHUDPanel;
    eng::Ref<eng::GameObject> blackFlashPanel;
    eng::Ref<eng::GameObject> gameInstructionPanel;
    eng::Ref<eng::GameObject> gameVictoryPanel;
    eng::Ref<eng::GameObject> quitDialog;
    eng::Ref<eng::GameObject> settingsDialog;
    eng::Ref<eng::GameObject> gameContinuePanel;
    eng::Ref<eng::GameObject> pauseDialog;

    // Switches the panels as the match tells: the lobby gives way to the HUD at the go, and the
    // HUD to the continue offer, the game-over or the victory panel at the end.
    void OnCreate() override;
    void OnDestroy() override;

    // The panel methods pass their own name to Switch, so the trace tells which one was called.
    void ActivateMainMenuPanel(bool flag) { Switch("ActivateMainMenuPanel", mainMenuPanel, flag); }
    void ActivateGameOverPanel(bool flag) { Switch("ActivateGameOverPanel", gameOverPanel, flag); }
    void ActivateGamePlay(bool flag);
    void ActivateEnvironment(bool flag);
    void ActivateBlackFlashPanel(bool flag) { Switch("ActivateBlackFlashPanel", blackFlashPanel, flag); }
    // Two objects make up this screen. The second goes straight to Show, so one call still writes
    // one trace event.
    void ActivateCarsPanel(bool flag) {
        Switch("ActivateCarsPanel", carsPanel, flag);
        Show(carsGarrageObj, flag);
    }
    void ActivateGameHUDPanel(bool flag) { Switch("ActivateGameHUDPanel", gameHUDPanel, flag); }
    void ActivateGameInstructionPanel(bool flag) {
        Switch("ActivateGameInstructionPanel", gameInstructionPanel, flag);
    }
    void ActivateGameVictoryPanel(bool flag) { Switch("ActivateGameVictoryPanel", gameVictoryPanel, flag); }
    void ActivateQuitDialog(bool flag) { Switch("ActivateQuitDialog", quitDialog, flag); }
    void ActivateSettingsDialog(bool flag) { Switch("ActivateSettingsDialog", settingsDialog, flag); }
    void ActivateGameContinuePanel(bool flag) {
        Switch("ActivateGameContinuePanel", gameContinuePanel, flag);
    }
    void ActivatePauseDialog(bool flag) { Switch("ActivatePauseDialog", pauseDialog, flag); }

private:
    static void Switch(const char* op, const eng::Ref<eng::GameObject>& screen, bool flag);
    static void Show(const eng::Ref<eng::GameObject>& screen, bool flag) {
        if (auto* obj = screen.Get(); obj && obj->activeSelf() != flag) obj->SetActive(flag);
    }
    // A copy of the current round's template from one of the two lists, where the template sits.
    void InstantiateRoundTemplate(const std::vector<std::shared_ptr<eng::Template>>& templates,
                                  const char* list);
    void OnGo();
    void OnHumanOut(bool continueOffered);
    void OnHumanWon();
    int goSubscription = 0;
    int humanOutSubscription = 0;
    int humanWonSubscription = 0;
};

}  // namespace kurvo
