/*
 * Formats the current UTC time; text that does not fit the 64-byte buffer with its terminator
 * gives an empty string.
 */
#include "engine/core/UtcTime.h"

#include <ctime>

namespace eng {

std::string UtcNow(const char* strftimeFormat) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, strftimeFormat, &utc);
    return std::string(text, n);
}

}  // namespace eng
