/*
 * Picks the data folder from the command line, the environment or a relative fallback, and creates
 * it on request. Choosing a path touches no disk.
 */
#include "engine/services/DataFolder.h"

#include <cstdlib>
#include <system_error>

namespace eng {
namespace {
// A variable set to nothing counts as unset; otherwise an empty HOME would give the relative path
// .local/share/kurvo.
const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}
}  // namespace

std::filesystem::path ResolveDataFolder(std::string_view commandLineFolder) {
    if (!commandLineFolder.empty()) return std::filesystem::path(commandLineFolder);
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "kurvo";
    if (const char* home = NonEmptyEnv("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / "kurvo";
    return std::filesystem::path("kurvo-data");
}

bool EnsureDataFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    std::filesystem::create_directories(folder, ec);
    // The second look makes success depend on a directory being there, and the message omits the
    // system's reason when ec holds none.
    if (ec || !std::filesystem::is_directory(folder)) {
        error = "cannot create data folder " + folder.string() + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}

}  // namespace eng
