/*
 * Turns asset paths into shared, cached objects. Loaders are registered per folder in one
 * process-wide list; Load picks one by the path's first segment, checks that the file exists, runs
 * the loader and caches what it returns. A loader may call back into the same library for the
 * assets it refers to, so a stack of paths in progress catches cycles. Failures travel back as
 * text in the result and are not cached, so a later Load tries the file again. A kind has to be
 * registered before the first Load that needs it.
 */
#include "engine/assets/AssetLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

// A function-local static is built on first use, so registration objects in other source files can
// add kinds during static initialisation, whatever order those files are initialised in.
std::vector<AssetKind>& Kinds() {
    static std::vector<AssetKind> kinds;
    return kinds;
}

// Top of a stack of live libraries, linked through each one's `previous`.
AssetLibrary* currentLibrary = nullptr;

}  // namespace

void RegisterAssetKind(AssetKind kind) {
    // Registering a folder again replaces its entry in place, so a folder has at most one loader
    // and the last registration wins.
    for (auto& k : Kinds())
        if (k.folder == kind.folder) {
            k = std::move(kind);
            return;
        }
    Kinds().push_back(std::move(kind));
}

// The pointer goes into the registry's vector, so it holds only until a new folder is registered,
// which may move the entries.
const AssetKind* FindAssetKind(std::string_view folder) {
    for (auto& k : Kinds())
        if (k.folder == folder) return &k;
    return nullptr;
}

std::string AssetError(std::string_view file, std::string_view jsonPath, std::string_view what) {
    std::string s(file);
    s += ": ";
    // An empty JSON path is written as "/", the whole document, so the message keeps its three
    // parts: "materials/A.json: /: could not be loaded".
    s += jsonPath.empty() ? "/" : jsonPath;
    s += ": ";
    s += what;
    return s;
}

std::string Shown(const nlohmann::json& value) {
    return ShownJson(value);
}

bool ReadJsonFile(const AssetSource& source, nlohmann::json& out, std::string& error) {
    std::ifstream in(source.fullPath, std::ios::binary);
    if (!in) {
        error = AssetError(source.file, "", "expected a readable file");
        return false;
    }
    // Read in one piece: a string stream would copy the whole file twice more.
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, so this test also keeps a negative size out of resize. An empty
    // file goes on to the parser as empty text.
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), size);
        // Cuts the text to what was really read, in case the file was shorter than measured.
        text.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        error = AssetError(source.file, "", "expected a readable file");
        return false;
    }
    std::string detail;
    if (!ParseJson(text, out, detail)) {
        error = AssetError(source.file, "", "expected valid JSON, " + detail);
        return false;
    }
    return true;
}

AssetLibrary::AssetLibrary(std::filesystem::path r) : root(std::move(r)), previous(currentLibrary) {
    currentLibrary = this;
}

AssetLibrary::~AssetLibrary() {
    if (currentLibrary == this) currentLibrary = previous;
}

std::filesystem::path AssetLibrary::DefaultRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KURVO_ASSETS"); env && *env) return env;
    // An installed game keeps its assets in <prefix>/share/kurvo/assets beside <prefix>/bin.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec) {
        // Two steps up from the resolved executable: /usr/bin/kurvo gives /usr/share/kurvo/assets.
        std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "kurvo" / "assets";
        if (std::filesystem::is_directory(installed, ec)) return installed;
    }
    return KURVO_SOURCE_ASSETS;
}

AssetLibrary& AssetLibrary::Current() {
    if (!currentLibrary) {
        static std::unique_ptr<AssetLibrary> fallback;
        // The constructor sets currentLibrary itself, so building the fallback is enough to make
        // the dereference below valid.
        fallback = std::make_unique<AssetLibrary>();
    }
    return *currentLibrary;
}

std::string AssetLibrary::Normalized(std::string_view path) {
    if (!path.empty() && path.front() == '@') path.remove_prefix(1);
    return std::string(path);
}

bool AssetLibrary::IsLoaded(std::string_view path) const {
    return cache.find(Normalized(path)) != cache.end();
}

LoadResult<Asset> AssetLibrary::Load(std::string_view requested) {
    LoadResult<Asset> r;
    const std::string path = Normalized(requested);
    // A hit returns before the disk is touched, so a file changed after its first load is not read
    // again.
    if (auto it = cache.find(path); it != cache.end()) {
        r.asset = it->second;
        return r;
    }
    // Only the first segment selects the kind: "materials/cars/Body" uses "materials", and a path
    // without a slash has no kind.
    const size_t slash = path.find('/');
    const AssetKind* kind =
        slash == std::string::npos ? nullptr : FindAssetKind(std::string_view(path).substr(0, slash));
    // ".." is refused anywhere in the path, even inside a name such as "a..b". The empty test
    // comes first because back() needs a character.
    bool badName = path.empty() || path.find("..") != std::string::npos || path.back() == '/';
    if (!kind || badName) {
        r.badReference = true;
        std::string kinds;
        for (auto& k : Kinds()) kinds += (kinds.empty() ? "" : ", ") + k.folder;
        r.error = "\"@" + ShownText(path) + "\" is not in a known asset folder (" + kinds + ")";
        return r;
    }
    AssetSource src;
    src.path = path;
    src.file = path + kind->extension;
    src.fullPath = root / src.file;
    src.library = this;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(src.fullPath, ec)) {
        r.badReference = true;
        r.error = "no asset \"@" + ShownText(path) + "\" (no file " + ShownText(src.file) + ")";
        return r;
    }
    // If A refers to B and B back to A, `loading` holds A and B when A is asked for again, and the
    // message reads A -> B -> A. Without this check the loaders would recurse without end.
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
        std::string chain;
        for (auto& l : loading) chain += l + " -> ";
        r.error = "\"@" + ShownText(path) + "\" includes itself: " + chain + ShownText(path);
        r.badReference = true;
        return r;
    }
    loading.push_back(path);
    std::shared_ptr<Asset> asset;
    // Catching here lets pop_back run after a loader throws. A path left in `loading` would make
    // its next Load report a false cycle.
    try {
        asset = kind->load(src, r.error);
    } catch (const std::exception& e) {
        asset = nullptr;
        r.error = AssetError(src.file, "", std::string("expected a loadable asset, ") + e.what());
    }
    loading.pop_back();
    if (!asset) {
        if (r.error.empty()) r.error = AssetError(src.file, "", "could not be loaded");
        return r;
    }
    // The path is set before the asset is cached, so every later caller gets an asset that knows
    // its own path.
    asset->SetAssetPath(path);
    cache.emplace(path, asset);
    r.asset = std::move(asset);
    return r;
}

std::vector<std::string> AssetLibrary::LoadAll() {
    std::vector<std::string> errors;
    std::error_code ec;
    for (auto& kind : Kinds()) {
        std::filesystem::path dir = root / kind.folder;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::vector<std::string> paths;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != kind.extension) continue;
            std::string rel = std::filesystem::relative(it->path(), root, ec).generic_string();
            // Cuts the extension to get the form Load expects: "materials/Car03Body.json" less
            // five characters is "materials/Car03Body".
            paths.push_back(rel.substr(0, rel.size() - kind.extension.size()));
        }
        std::sort(paths.begin(), paths.end());  // same order on every machine
        for (auto& p : paths) {
            // Goes through the normal Load, so an asset already pulled in by another one comes
            // from the cache.
            auto r = Load(p);
            if (!r) errors.push_back(r.error);
        }
    }
    return errors;
}

}  // namespace eng
