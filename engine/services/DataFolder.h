// The player's data folder, shared by every service that keeps a file (settings, analytics).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// The folder given on the command line when not empty; otherwise $XDG_DATA_HOME/kurvo when
// that is an absolute path, else $HOME/.local/share/kurvo, else ./kurvo-data.
std::filesystem::path ResolveDataFolder(std::string_view commandLineFolder);

// Creates the folder (and its parents) if needed. False with a message when it cannot be made.
bool EnsureDataFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace eng
