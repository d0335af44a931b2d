#pragma once
#include <string>

namespace eng {

// The current wall-clock time in UTC, formatted by strftime.
std::string UtcNow(const char* strftimeFormat);

}  // namespace eng
