/*
 * Turns a JSON material file into a shared Material and gives materials their texture-offset
 * access and per-object copies. LoadMaterial checks the document, takes the name from the asset
 * path and walks the keys, passing a texture object on to ReadTexture; both convert single values
 * through ReadValue. The first problem ends the load: its message, with the place in the JSON,
 * goes into `error`, and the half-filled material is dropped. Keys that are absent leave the
 * defaults of the Material class in place.
 */
#include "engine/render/Material.h"

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ValueReaders.h"
#include "engine/core/Log.h"

namespace eng {

void Material::SetTextureOffset(std::string_view property, const Vec2& offset) {
    if (property == MAIN_TEX) {
        mainTextureOffset = offset;
        return;
    }
    Log::Engine("render", "material '" + name + "' has no texture property '" + std::string(property) + "'");
}

// Unlike the setter, an unknown property is not logged here; it reads as (0, 0), the same as an
// offset that was never set.
Vec2 Material::GetTextureOffset(std::string_view property) const {
    return property == MAIN_TEX ? mainTextureOffset : Vec2(0, 0);
}

std::shared_ptr<Material> Material::CreateInstance() const {
    auto copy = std::make_shared<Material>(*this);
    // The suffix is added on every call, so copying "Road (Instance)" gives "Road (Instance)
    // (Instance)"; the part before the first space stays "Road".
    copy->name = name + " (Instance)";
    copy->SetAssetPath("");  // a copy belongs to its renderer, not to the library
    return copy;
}

namespace {

using nlohmann::json;

// Reads a value of a material file into `out`; false with the error when it is not one.
template <class T>
bool ReadValue(T& out, const json& v, const std::string& file, const std::string& path, std::string& error) {
    std::string expected;
    // Numbers are checked against the file range before the conversion, so an out-of-range one
    // gets that message and `out` is left untouched.
    if (std::string problem = OutOfRange(v, FILE_NUMBER_RANGE); !problem.empty()) {
        error = AssetError(file, path, problem);
        return false;
    }
    if (!(*FindValueReader(typeid(out)))(&out, v, expected)) {
        error = AssetError(file, path, "expected " + expected + ", got " + Shown(v));
        return false;
    }
    return true;
}

// "texture": {"pattern", "colors", "tiling"}; false with the error when a key or value is wrong.
bool ReadTexture(const json& v, const std::string& file, ProceduralTexture& t, std::string& error) {
    // Returns false so that a caller can set the error and leave in one statement.
    auto fail = [&](const std::string& path, const std::string& what) {
        error = AssetError(file, path, what);
        return false;
    };
    if (!v.is_object()) return fail("/texture", "expected an object (a procedural texture), got " + Shown(v));
    for (auto& [tk, tv] : v.items()) {
        const std::string path = "/texture/" + tk;
        if (tk == "pattern") {
            static const std::pair<const char*, TexturePattern> NAMES[] = {
                {"checker", TexturePattern::Checker},
                {"stripes", TexturePattern::Stripes},
                {"dots", TexturePattern::Dots},
                {"noise", TexturePattern::Noise}};
            bool found = false;
            // The is_string() test has to come before get<std::string>(), which throws on other
            // types; a number here ends in the same error as an unknown name.
            for (auto& [n, p] : NAMES)
                if (tv.is_string() && tv.get<std::string>() == n) {
                    t.pattern = p;
                    found = true;
                }
            if (!found) return fail(path, "expected checker, stripes, dots or noise, got " + Shown(tv));
        } else if (tk == "colors") {
            // The size is settled first because tv[0] and tv[1] are read without a further check.
            if (!tv.is_array() || tv.size() != 2)
                return fail(path, "expected two colours [a, b], got " + Shown(tv));
            if (!ReadValue(t.colorA, tv[0], file, path + "/0", error) ||
                !ReadValue(t.colorB, tv[1], file, path + "/1", error))
                return false;
        } else if (tk == "tiling") {
            if (!ReadValue(t.tiling, tv, file, path, error)) return false;
        } else {
            return fail(path, "expected a texture key (pattern, colors, tiling)");
        }
    }
    return true;
}

// materials/<Name>.json: {"color": ..., "texture": {"pattern", "colors", "tiling"}, "offset": [u, v]}
std::shared_ptr<Asset> LoadMaterial(const AssetSource& src, std::string& error) {
    json doc;
    if (!ReadJsonFile(src, doc, error)) return nullptr;
    auto fail = [&](const std::string& path, const std::string& what) {
        error = AssetError(src.file, path, what);
        return nullptr;
    };
    if (!doc.is_object()) return fail("", "expected an object (a material), got " + Shown(doc));
    auto m = std::make_shared<Material>();
    // A path "a/Road" gives "Road"; without a slash, rfind returns npos, adding 1 wraps to 0 and
    // the whole path is the name.
    m->name = src.path.substr(src.path.rfind('/') + 1);
    // Game code finds a material's copies by cutting their names at the first space.
    if (m->name.find(' ') != std::string::npos)
        return fail("", "expected a material file name without spaces");
    for (auto& [key, v] : doc.items()) {
        if (key == "color") {
            if (!ReadValue(m->color, v, src.file, "/color", error)) return nullptr;
        } else if (key == "offset") {
            if (!ReadValue(m->mainTextureOffset, v, src.file, "/offset", error)) return nullptr;
        } else if (key == "texture") {
            // The key's presence alone turns the texture on: "texture": {} gives the default white
            // and black checker with tiling (1, 1).
            m->hasMainTexture = true;
            if (!ReadTexture(v, src.file, m->mainTexture, error)) return nullptr;
        } else {
            return fail("/" + key, "expected a material key (color, texture, offset)");
        }
    }
    return m;
}

}  // namespace

ENG_REGISTER_ASSET_KIND("materials", ".json", LoadMaterial);

}  // namespace eng
