// Cost of instantiating a car-like template, and of loading a game-sized set of assets at
// start-up (16 car models, a human and a rival version of each, arenas, effects, materials),
// plus every asset in the source tree's assets folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"

namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, since an ofstream does not make them. The stream is a
// temporary, so the file is flushed and closed by the end of the statement and can be read
// straight away.
void Write(const fs::path& root, const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
}

// Returns one JSON object without a trailing comma; the caller puts the separators between wheels.
// The centre sits at a height of 0.4, equal to the cylinder's radius, so the wheel just reaches
// down to its parent's zero height.
std::string Wheel(const char* name, float x, float z) {
    return R"({"name": ")" + std::string(name) + R"(", "position": [)" + std::to_string(x) + ", 0.4, " +
           std::to_string(z) + R"(], "children": [{"name": "Visual", "rotation": [0, 0, 90], "components": [
             {"type": "MeshRenderer", "mesh": {"kind": "cylinder", "radius": 0.4, "height": 0.3, "segments": 12},
              "sharedMaterials": ["@materials/Tyre", "@materials/Hub"]}]}]})";
}

// A model base with about twenty nodes, as the game's car templates have.
std::string CarModel(int i) {
    // Must spell the same name as the material file GameSizedAssets writes for this index: for 3,
    // "@materials/Car3Body" and materials/Car3Body.json.
    const std::string body = "@materials/Car" + std::to_string(i) + "Body";
    return R"({"name": "Car", "layer": 8, "components": [
      {"type": "Animator", "defaultState": "Spawn", "states": [
        {"name": "Spawn", "clip": "scale", "duration": 0.3, "from": 0, "to": 1, "next": "Move"},
        {"name": "Move", "clip": "bob", "duration": 0.5, "amplitude": 0.02, "loop": true},
        {"name": "Skid", "clip": "bob", "duration": 0.2, "amplitude": 0.04, "loop": true}]}],
     "children": [
      {"name": "Base", "children": [
        {"name": "Chassis", "position": [0, 0.6, 0], "components": [{"type": "MeshRenderer",
          "mesh": {"kind": "roundedBox", "size": [1.8, 0.6, 3.4], "radius": 0.15}, "sharedMaterials": [")" +
           body +
           R"(", "@materials/Trim"]}],
         "children": [
          {"name": "Cabin", "position": [0, 0.5, -0.2], "components": [{"type": "MeshRenderer",
            "mesh": {"kind": "wedge", "size": [1.5, 0.5, 1.6]}, "sharedMaterials": ["@materials/Glass"]}]},
          {"name": "Bumper", "position": [0, -0.1, 1.7], "components": [{"type": "MeshRenderer",
            "mesh": {"kind": "box", "size": [1.8, 0.2, 0.2]}, "sharedMaterials": ["@materials/Trim"]}]},
          {"name": "Crown", "active": false, "position": [0, 1.2, 0], "components": [{"type": "MeshRenderer",
            "mesh": {"kind": "ring", "radius": 0.4, "innerRadius": 0.3, "height": 0.3}, "sharedMaterials": ["@materials/Gold"]}]},
          {"name": "Shield", "active": false, "components": [{"type": "MeshRenderer",
            "mesh": {"kind": "sphere", "radius": 2.2}, "sharedMaterials": ["@materials/Shield"]}]}]},
        )" +
           Wheel("WheelFL", -0.9f, 1.1f) + "," + Wheel("WheelFR", 0.9f, 1.1f) + "," +
           Wheel("WheelRL", -0.9f, -1.1f) + "," + Wheel("WheelRR", 0.9f, -1.1f) + R"(,
        {"name": "SkidLeft", "position": [-0.9, 0.02, -1.4]},
        {"name": "SkidRight", "position": [0.9, 0.02, -1.4]}]},
      {"name": "Sensor", "position": [0, 0.5, 0]},
      {"name": "Shadow", "components": [{"type": "MeshRenderer", "mesh": {"kind": "disc", "radius": 1.6},
        "sharedMaterials": ["@materials/Shadow"]}]}]})";
}

// Writes the asset set on the first call and hands back the same folder afterwards, because the
// lambda initializes a static. The process id in the folder's name keeps benchmarks running side
// by side apart, and remove_all clears what an earlier process with the same id may have left. The
// set comes to 78 files: 9 shared materials, 2 effects, 4 files for each of 16 cars, and 3 arenas.
fs::path GameSizedAssets() {
    static const fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("kurvo-assets-bench-" + std::to_string(::getpid()));
        fs::remove_all(r);
        for (const char* m : {"Tyre", "Hub", "Trim", "Glass", "Gold", "Shield", "Shadow", "Ground", "Skid"})
            Write(r, std::string("materials/") + m + ".json", R"({"color": [0.2, 0.2, 0.2, 1]})");
        Write(r, "templates/effects/SkidTrail.json",
              R"({"name": "SkidTrail", "components": [{"type": "TrailRenderer", "time": 10}]})");
        Write(r, "templates/effects/Explosion.json",
              R"({"name": "Explosion", "components": [{"type": "ParticleEffect",
                 "count": 40, "shape": "sphere", "colors": ["#ffcc00", "#ff3300", "#333333"]}]})");
        for (int i = 0; i < 16; ++i) {
            // The text is the same for every car; only the path differs, so that each model refers
            // to a material and texture description of its own.
            Write(
                r, "materials/Car" + std::to_string(i) + "Body.json",
                R"({"color": "#e83030", "texture": {"pattern": "stripes", "colors": ["#ffffff", "#202020"]}})");
            Write(r, "templates/cars/models/Car" + std::to_string(i) + ".json", CarModel(i));
            // Each version names the model as its base and repeats only the path down to the node
            // it changes. Base, Chassis and Crown must therefore match the names in CarModel. The
            // "human" file has "remove": false on the crown, the "ai" file has true.
            for (const char* who : {"human", "ai"})
                Write(r, std::string("templates/cars/") + who + "/Car" + std::to_string(i) + ".json",
                      R"({"base": "@templates/cars/models/Car)" + std::to_string(i) + R"(", "tag": ")" +
                          (std::string(who) == "human" ? "Player" : "Enemy") +
                          R"(", "children": [{"name": "Base", "children": [{"name": "Chassis", "children": [
                            {"name": "Crown", "remove": )" +
                          (std::string(who) == "human" ? "false" : "true") + "}]}]}]}");
        }
        for (int a = 0; a < 3; ++a) {
            std::string pieces;
            // Thirty pieces in a row, one unit apart. The comma goes before each piece but the
            // first (k is 0), since JSON allows none at the end of a list.
            for (int k = 0; k < 30; ++k)
                pieces += std::string(k ? "," : "") + R"({"name": "Piece)" + std::to_string(k) +
                          R"(", "position": [)" + std::to_string(k) +
                          R"(, 0, 0], "components": [{"type": "MeshRenderer",
                           "mesh": {"kind": "box", "size": [2, 0.5, 2]}, "sharedMaterials": ["@materials/Ground"]}]})";
            Write(r, "templates/arenas/Arena" + std::to_string(a) + ".json",
                  R"({"name": "Arena", "children": [)" + pieces + "]}");
        }
        return r;
    }();
    return root;
}

// Times Instantiate alone: the files are written and the template is loaded before the loop
// starts.
void BM_InstantiateCarTemplate(benchmark::State& state) {
    eng::Engine engine;
    eng::AssetLibrary library(GameSizedAssets());
    auto car = library.Load<eng::Template>("@templates/cars/ai/Car3");
    if (!car) {
        state.SkipWithError(car.error.c_str());
        return;
    }
    int made = 0;
    for (auto _ : state) {
        eng::GameObject* root = eng::Instantiate(*car.asset, {0, 0, 0}, eng::Quat(1, 0, 0, 0));
        benchmark::DoNotOptimize(root);
        // The copies pile up in the scene, so it is emptied after every 256th one, with the clock
        // stopped to keep the clearing out of the figure. Doing it in batches matters, as stopping
        // and restarting the timer has a cost of its own that would weigh on a measurement this
        // short.
        if (++made % 256 == 0) {
            state.PauseTiming();
            engine.GetScene().Clear();
            state.ResumeTiming();
        }
    }
    // Reported beside the time, so that a change in the figure can be told from a change in the
    // template's size.
    state.counters["nodes"] = static_cast<double>(car.asset->NodeCount());
}
BENCHMARK(BM_InstantiateCarTemplate)->Unit(benchmark::kMicrosecond);

// Every asset under `root` loaded into a fresh library, once per iteration.
void LoadAllUnder(benchmark::State& state, const fs::path& root) {
    size_t loaded = 0;
    for (auto _ : state) {
        // Built inside the loop so that no iteration finds assets loaded by the one before. Its
        // construction and its destruction at the end of the iteration are both part of the
        // measured time.
        eng::AssetLibrary library(root);
        auto errors = library.LoadAll();
        // One asset that fails to load ends the benchmark with the first error, since a time for a
        // partial set could not be compared with others. The early return also leaves the "assets"
        // counter unset.
        if (!errors.empty()) {
            state.SkipWithError(errors.front().c_str());
            return;
        }
        // Overwritten each time, not summed: the counter tells the assets of one load, however
        // many iterations run.
        loaded = library.LoadedCount();
    }
    state.counters["assets"] = static_cast<double>(loaded);
}

void BM_LoadGameSizedAssets(benchmark::State& state) {
    // The folder is an argument, so it is ready before LoadAllUnder starts its timed loop, even
    // when this call is the one that writes it.
    LoadAllUnder(state, GameSizedAssets());
}
BENCHMARK(BM_LoadGameSizedAssets)->Unit(benchmark::kMillisecond);

void BM_LoadSourceTreeAssets(benchmark::State& state) {
    // Depends on the assets that are in the folder at the time, so compare its times together with
    // the "assets" counter.
    LoadAllUnder(state, eng::AssetLibrary::DefaultRoot());
}
BENCHMARK(BM_LoadSourceTreeAssets)->Unit(benchmark::kMillisecond);

}  // namespace

// Runs the benchmarks registered above. With a filter that picks only the source tree's one, the
// temporary folder is never written, as nothing calls GameSizedAssets.
BENCHMARK_MAIN();
