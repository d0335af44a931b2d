// Object trees as data: a template file describes one tree, a scene file a list of trees (the
// format is described in docs/templates.md). A loaded template is an asset, checked once and
// instantiated any number of times; every field is set through the reflection registry.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/AssetLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace eng {

class Engine;
class Scene;
struct TemplateData;

class Template : public Asset {
public:
    Template();
    ~Template() override;

    bool IsScene() const;
    // The root's name and its own position and rotation, as the file gives them.
    const std::string& RootName() const;
    Vec3 Position() const;
    Quat Rotation() const;
    size_t NodeCount() const;

    // Parses a template (a JSON object) or a scene (a JSON array of trees) from memory. `file` is
    // the name used in error messages; assets it refers to come from `library`. The template keeps
    // the document (its fields point into it): hand it over with std::move to save a copy.
    static LoadResult<Template> Parse(nlohmann::json document, const std::string& file, AssetLibrary& library,
                                      bool scene);

    TemplateData& Data() const { return *data; }

private:
    std::unique_ptr<TemplateData> data;
};

// Creates a copy of the whole tree under `parent` (or as a root) with its root at the given world
// position and rotation. OnCreate and OnEnable of every active component have run when it
// returns. On failure nothing is created, nullptr is returned and the message is logged (and
// stored in `error` when given).
GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr, std::string* error = nullptr);
// At the template's own position and rotation.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr, std::string* error = nullptr);
GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr, std::string* error = nullptr);
// By asset path ("@templates/cars/ai/Car03"), through AssetLibrary::Current().
GameObject* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr, std::string* error = nullptr);

// Builds every tree of assets/scenes/<name>.json into `scene`. A refused scene creates nothing.
bool LoadSceneInto(Scene& scene, std::string_view name, AssetLibrary& library, std::string* error = nullptr);
// Reads and checks assets/scenes/<name>.json and every asset it names, without building it, so
// that loading the scene later only builds it. Returns the error, empty when the scene is ready.
std::string PreloadScene(std::string_view name, AssetLibrary& library);
// Makes Engine::LoadScene build scenes from AssetLibrary::Current().
void InstallSceneLoader(Engine& engine);

}  // namespace eng
