#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

// The clips of a run by name, synthesized from a recipe file at start-up.
class ClipLibrary {
public:
    // Where the game's recipes live, relative to the assets folder.
    static constexpr std::string_view RECIPE_FILE = "audio/recipes.json";

    // Synthesizes every recipe of the file and adds (or replaces) those clips. A bad file adds
    // nothing and returns "<file>: <json path>: <what is wrong>"; success returns "".
    std::string Load(const std::filesystem::path& recipeFile);
    void Add(std::shared_ptr<const AudioClip> clip);
    // nullptr when there is no clip of that name.
    std::shared_ptr<const AudioClip> Find(std::string_view name) const;
    std::vector<std::string> Names() const;
    size_t Size() const { return clips.size(); }

private:
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

}  // namespace eng
