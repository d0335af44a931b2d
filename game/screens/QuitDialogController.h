// The dialog the back key opens: quit the game, or go back to where it was.
#pragma once
#include "engine/core/Component.h"

namespace kurvo {

class QuitDialogController : public eng::Component {
    ENG_COMPONENT(QuitDialogController)
public:
    void OnEnable() override;
    void OnYesButtonClick();
    void OnNoButtonClick();

private:
    // The clock rate when the dialog opened: a pause or a video behind the dialog keeps its frozen
    // clock when the player answers No.
    float rateBeforeOpening = 1;
};

}  // namespace kurvo
