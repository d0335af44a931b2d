/*
 * Keeps the single shared MatchScreens, built on the first Get call.
 */
#include "game/match/MatchScreens.h"

namespace kurvo {

MatchScreens& MatchScreens::Get() {
    static MatchScreens screens;
    return screens;
}

}  // namespace kurvo
