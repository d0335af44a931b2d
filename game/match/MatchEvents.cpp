/*
 * Holds the one shared MatchEvents, built on the first Get.
 */
#include "game/match/MatchEvents.h"

namespace kurvo {

MatchEvents& MatchEvents::Get() {
    static MatchEvents events;
    return events;
}

}  // namespace kurvo
