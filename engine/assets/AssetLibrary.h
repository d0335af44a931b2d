// Assets by path, loaded once per run and shared. Each kind of asset lives in its own folder
// under the assets root and is read by the loader registered for that folder:
//
//   ENG_REGISTER_ASSET_KIND("materials", ".json", LoadMaterial);
//
// "@materials/Car03Body" in a template names assets/materials/Car03Body.json.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"

namespace eng {

class AssetLibrary;

// What a kind's loader is given: the asset's path ("materials/Car03Body"), its file relative to
// the root ("materials/Car03Body.json") and the library, for assets that refer to others.
struct AssetSource {
    std::string path;
    std::string file;
    std::filesystem::path fullPath;
    AssetLibrary* library = nullptr;
};

// Returns the asset, or nullptr with `error` set to one line that names the file, the JSON path
// and what was expected (use AssetError / ReadJsonFile below).
using AssetLoader = std::function<std::shared_ptr<Asset>(const AssetSource& source, std::string& error)>;

struct AssetKind {
    std::string folder;
    std::string extension;  // with the dot: ".json"
    AssetLoader load;
};

void RegisterAssetKind(AssetKind kind);
const AssetKind* FindAssetKind(std::string_view folder);

template <class T>
struct LoadResult {
    std::shared_ptr<T> asset;
    std::string error;
    // The reference itself is wrong (no such asset, another kind, or it includes itself), as
    // opposed to an asset whose own file is broken and named in the error.
    bool badReference = false;
    explicit operator bool() const { return asset != nullptr; }
};

// "<file>: <json path>: <what>", the one form of every asset error.
std::string AssetError(std::string_view file, std::string_view jsonPath, std::string_view what);
// Reads and parses a JSON file; on failure returns false and sets `error`.
bool ReadJsonFile(const AssetSource& source, nlohmann::json& out, std::string& error);
// A value shortened for an error message.
std::string Shown(const nlohmann::json& value);

class AssetLibrary {
public:
    explicit AssetLibrary(std::filesystem::path root = DefaultRoot());
    ~AssetLibrary();
    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;

    // KURVO_ASSETS when set; else <prefix>/share/kurvo/assets when the program runs from an
    // installed <prefix>/bin; else the source tree's assets folder (KURVO_SOURCE_ASSETS).
    static std::filesystem::path DefaultRoot();
    // The library of the running program: the most recently created live one, or a default
    // library on DefaultRoot() made on first use.
    static AssetLibrary& Current();

    const std::filesystem::path& Root() const { return root; }

    // "@materials/Car03Body" or "materials/Car03Body". Loaded once; later calls share it.
    LoadResult<Asset> Load(std::string_view path);
    template <class T>
    LoadResult<T> Load(std::string_view path) {
        LoadResult<Asset> r = Load(path);
        LoadResult<T> out;
        out.error = std::move(r.error);
        out.badReference = r.badReference;
        if (r.asset) {
            out.asset = std::dynamic_pointer_cast<T>(r.asset);
            if (!out.asset) {
                out.error = "\"@" + Normalized(path) + "\" is another kind of asset";
                out.badReference = true;
            }
        }
        return out;
    }
    bool IsLoaded(std::string_view path) const;
    size_t LoadedCount() const { return cache.size(); }

    // Loads every file of every registered kind; returns the errors (empty when all loaded).
    std::vector<std::string> LoadAll();

    // Loader support: the chain of assets being loaded right now, outermost first.
    const std::vector<std::string>& LoadingChain() const { return loading; }

    static std::string Normalized(std::string_view path);

private:
    std::filesystem::path root;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache;
    std::vector<std::string> loading;
    AssetLibrary* previous = nullptr;
};

struct AssetKindRegistration {
    AssetKindRegistration(std::string folder, std::string extension, AssetLoader load) {
        RegisterAssetKind({std::move(folder), std::move(extension), std::move(load)});
    }
};

#define ENG_ASSET_CONCAT2(a, b) a##b
#define ENG_ASSET_CONCAT(a, b) ENG_ASSET_CONCAT2(a, b)
#define ENG_REGISTER_ASSET_KIND(folder, extension, loader)                          \
    static ::eng::AssetKindRegistration ENG_ASSET_CONCAT(engAssetKind_, __LINE__) { \
        folder, extension, loader                                                   \
    }

}  // namespace eng
