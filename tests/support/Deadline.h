// A bound on a test that could wait for ever (on a named pipe, a lock): past it the test's
// process is ended by SIGALRM and the test fails, instead of the suite hanging.
#pragma once
#include <unistd.h>

namespace test {

class Deadline {
public:
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

}  // namespace test
