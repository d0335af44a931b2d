#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

// Clips by name, synthesized from a folder of recipes.
class ClipLibrary {
public:
    // Where the game's recipes live, relative to the assets folder.
    static constexpr std::string_view RECIPE_FOLDER = "audio";

    // Synthesizes every recipe of the folder and adds (or replaces) those clips. Bad files add
    // nothing and are returned, one line each ("<file>: <json path>: <what is wrong>"); the
    // good ones are still added. Success returns "". The clips are made in the background,
    // side by side; whatever uses one first waits for it.
    std::string Load(const std::filesystem::path& recipeFolder);
    // Blocks until every clip's samples are there.
    void WaitAll() const;
    void Add(std::shared_ptr<const AudioClip> clip);
    // nullptr when there is no clip of that name.
    std::shared_ptr<const AudioClip> Find(std::string_view name) const;
    std::vector<std::string> Names() const;
    size_t Size() const { return clips.size(); }

private:
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

}  // namespace eng
