/*
 * Answers no to thread support, so BackgroundLaunch picks std::launch::deferred.
 */
#include "engine/core/Threads.h"

namespace eng {

bool CanStartThreads() {
    return false;
}

}  // namespace eng
