/*
 * Connects template and scene files to the asset library and the engine. Each registered folder
 * has a loader that reads the JSON and hands it to Template::Parse, which fills the TemplateData
 * that the accessors read. At run time, the hook installed on the engine builds scenes by name
 * from the current library.
 */
#include "engine/assets/Template.h"

#include "engine/assets/TemplateData.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"

namespace eng {

using nlohmann::json;

namespace {

// Whether the result is a scene is decided by the folder's loader through `scene`, not by looking
// at the document.
std::shared_ptr<Asset> LoadTemplateAsset(const AssetSource& src, std::string& error, bool scene) {
    json doc;
    if (!ReadJsonFile(src, doc, error)) return nullptr;
    auto r = Template::Parse(std::move(doc), src.file, *src.library, scene);
    if (!r) error = r.error;
    return r.asset;
}

std::shared_ptr<Asset> LoadTemplateFile(const AssetSource& src, std::string& error) {
    return LoadTemplateAsset(src, error, false);
}
std::shared_ptr<Asset> LoadSceneFile(const AssetSource& src, std::string& error) {
    return LoadTemplateAsset(src, error, true);
}

}  // namespace

ENG_REGISTER_ASSET_KIND("templates", ".json", LoadTemplateFile);
ENG_REGISTER_ASSET_KIND("screens", ".json", LoadTemplateFile);
ENG_REGISTER_ASSET_KIND("scenes", ".json", LoadSceneFile);

// The constructor and destructor are defined here because unique_ptr needs the complete
// TemplateData to delete it, and the header only declares that type.
Template::Template() : data(std::make_unique<TemplateData>()) {}
Template::~Template() = default;

bool Template::IsScene() const {
    return data->scene;
}
const std::string& Template::RootName() const {
    return data->nodes.front().name;
}
Vec3 Template::Position() const {
    return data->nodes.front().position;
}
Quat Template::Rotation() const {
    return data->nodes.front().rotation;
}
size_t Template::NodeCount() const {
    // A scene's list holds one node that is not counted: five entries give 4 for a scene and 5 for
    // a template.
    return data->nodes.size() - (data->scene ? 1 : 0);
}

LoadResult<Template> Template::Parse(json document, const std::string& file, AssetLibrary& library,
                                     bool scene) {
    LoadResult<Template> r;
    auto t = std::make_shared<Template>();
    TemplateData& d = *t->data;
    d.scene = scene;
    auto doc = std::make_shared<const json>(std::move(document));
    // The data shares ownership of the document before parsing starts, so whatever points into the
    // JSON stays valid as long as the template lives.
    d.documents.push_back(doc);
    r.error = ParseDescription(*doc, file, library, d);
    // Nodes are compiled only from a description that parsed without error. After a failure in
    // either step the half-filled template is dropped and only the error is returned.
    if (r.error.empty()) r.error = CompileNodes(library, d);
    if (r.error.empty()) r.asset = std::move(t);
    return r;
}

std::string PreloadScene(std::string_view name, AssetLibrary& library) {
    auto loaded = library.Load<Template>("scenes/" + std::string(name));
    if (loaded && !loaded.asset->IsScene()) return "\"scenes/" + std::string(name) + "\" is not a scene";
    return loaded.error;
}

void InstallSceneLoader(Engine& engine) {
    // The library is looked up at each scene load rather than captured, so one created after this
    // call is the one used.
    engine.sceneLoader = [](Engine& e, const std::string& name) {
        std::string error;
        if (LoadSceneInto(e.GetScene(), name, AssetLibrary::Current(), &error)) return true;
        e.Fail(error);
        return false;
    };
}

}  // namespace eng
