/*
 * Answers yes to thread support, so BackgroundLaunch picks std::launch::async.
 */
#include "engine/core/Threads.h"

namespace eng {

bool CanStartThreads() {
    return true;
}

}  // namespace eng
