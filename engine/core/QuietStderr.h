// While it lives, whatever is written to the standard error stream is dropped. For calls into
// system libraries that print lines of their own while they probe (a sound library without a
// sound card, a display library without a display): the outcome is said once, by us, instead.
#pragma once
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define KURVO_QUIET_STDERR 1
#endif

namespace eng {

class QuietStderr {
public:
    QuietStderr() {
#ifdef KURVO_QUIET_STDERR
        std::fflush(stderr);
        saved = ::dup(2);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
#endif
    }
    ~QuietStderr() {
#ifdef KURVO_QUIET_STDERR
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
        }
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    [[maybe_unused]] int saved = -1;
};

}  // namespace eng
