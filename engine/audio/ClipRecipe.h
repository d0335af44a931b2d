#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

// A recipe says how the synthesizer builds one clip: layers of oscillators or noise, each
// playing a list of notes through an envelope and an optional filter. Recipes are data
// (a JSON file); parsing expands patterns and scatters into plain notes.

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class FilterType { None, LowPass, HighPass, BandPass };

struct Envelope {
    float attack = 0.005f;  // seconds from 0 to full level
    float decay = 0.0f;     // seconds from full level to the sustain level
    float sustain = 1.0f;   // level held while the note is on, 0..1
    float release = 0.05f;  // seconds from the level at note-off to 0
    // Decay and release follow a cubic curve (fast then slow) instead of a straight line.
    bool curved = false;
};

struct FilterRecipe {
    FilterType type = FilterType::None;
    float cutoff = 1000;  // Hz at note-on
    float cutoffTo = 0;   // Hz reached at note-off; 0 keeps the cutoff fixed
    float q = 0.707f;
};

// A periodic wobble: vibrato depth is in semitones, tremolo depth is 0..1 of the level.
struct Modulation {
    float rate = 0;  // Hz
    float depth = 0;
};

struct NoteEvent {
    double start = 0;       // seconds from the clip's start
    double gate = 0;        // seconds the note is held before its release
    float frequency = 440;  // Hz at note-on
    float velocity = 1;     // level multiplier
    float pan = 0;          // added to the layer's pan
};

struct LayerRecipe {
    Wave wave = Wave::Sine;
    float volume = 1;
    float pan = 0;        // -1 left .. +1 right; used by stereo clips
    float duty = 0.5f;    // square waves: fraction of the cycle spent high
    float glide = 1;      // frequency ratio reached after glideTime (pitch sweep)
    float glideTime = 0;  // seconds; 0 means over the note's gate
    Modulation vibrato;
    Modulation tremolo;
    FilterRecipe filter;
    Envelope envelope;
    uint32_t seed = 1;  // noise generator seed
    std::vector<NoteEvent> notes;
};

struct ClipRecipe {
    std::string name;
    double length = 1;  // seconds
    // A looping clip folds whatever sounds past its end back onto its start, so the loop
    // point has no seam.
    bool loop = false;
    int channels = 1;
    float peak = 0.9f;  // the finished clip is scaled so its loudest sample has this level
    // Hz; the summed layers pass through a high-pass filter at this cutoff (0: none), for lows
    // that a phone's speaker would not play anyway.
    float highPass = 0;
    std::vector<LayerRecipe> layers;
};

// What one recipe may ask for. Every clip is made when it is loaded and kept in memory, so a
// recipe past these is refused as it is read instead of taking the machine's memory and time. The
// game's longest clip (the music) is 8 s of 7 layers and 187 notes sounding 38 s in all.
inline constexpr double MAX_CLIP_SECONDS = 30;
inline constexpr size_t MAX_LAYERS = 16;
// Notes of the whole clip once patterns and scatters are expanded.
inline constexpr size_t MAX_NOTES = 4096;
// Each note's gate plus release, summed over the clip: what the synthesizer renders, 10.6 million
// samples per channel at this bound.
inline constexpr double MAX_SOUNDING_SECONDS = 240;

// A recipe lives in a file of its own, named after its clip: "Go.json" makes the clip "Go".
// The game's recipes are in this folder of the assets.
inline constexpr std::string_view RECIPE_FOLDER = "audio";
inline constexpr std::string_view RECIPE_EXTENSION = ".json";

struct RecipeParse {
    std::vector<ClipRecipe> recipes;  // the recipes that were read correctly
    // Empty on success; otherwise one line per bad file: "<file>: <json path>: <what is wrong>".
    std::string error;
    bool Ok() const { return error.empty(); }
};

// Reads one clip's recipe from parsed JSON; fileName is only used in messages.
RecipeParse ReadClipRecipe(const nlohmann::json& document, const std::string& name,
                           std::string_view fileName);
// Parses one clip's recipe; fileName is only used in messages.
RecipeParse ParseClipRecipe(std::string_view jsonText, const std::string& name, std::string_view fileName);
RecipeParse LoadClipRecipe(const std::filesystem::path& file);
// Every recipe file of a folder, in name order. A bad file is reported and skipped; the
// others are still read.
RecipeParse LoadClipRecipes(const std::filesystem::path& folder);

// Frequency of a note name such as "A4", "C#5" or "Bb2" (A4 = 440 Hz); 0 if it is not one.
float NoteFrequency(std::string_view name);

}  // namespace eng
