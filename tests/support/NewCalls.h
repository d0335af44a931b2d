// Counts the test process's plain C++ allocations (operator new and new[], thrown and nothrow),
// per thread, so that a test can show that something takes nothing from the heap once warmed
// up. The count is exact and does not depend on the machine's speed.
#pragma once

namespace test {

// Plain operator new calls made by the calling thread so far.
long NewCalls();

}  // namespace test
