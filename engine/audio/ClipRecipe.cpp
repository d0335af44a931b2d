/*
 * Turns JSON sound recipes, read from a folder, a file or a text, into checked ClipRecipe values
 * with every note laid out in time. Control runs from the folder loader down through file, text
 * and document to ReadClip, which reads the clip's own settings first because each layer is
 * checked against its length and note budget. Every object goes through an ObjectReader, so
 * unknown keys and values out of range are refused on reading. The readers report a bad recipe by
 * throwing RecipeError, and ReadClipRecipe turns it into one line of text, so one bad file does
 * not stop the rest of a folder.
 */
#include "engine/audio/ClipRecipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Json.h"

namespace eng {

namespace {

using nlohmann::json;

// Thrown inside the parser only; ParseClipRecipes turns it into the error text.
struct RecipeError {
    // Slash-separated place in the document, such as "/layers/0/wave"; empty for the document
    // itself.
    std::string path;
    std::string message;
};

// Escapes a key as JSON Pointer does, so that a slash inside a key cannot be taken for a path
// separator: "a/b" becomes "a~1b". The tilde is escaped too, which keeps the result unambiguous.
std::string Escaped(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string Child(const std::string& path, std::string_view key) {
    return path + "/" + Escaped(key);
}
std::string Child(const std::string& path, size_t index) {
    return path + "/" + std::to_string(index);
}

// Default stream formatting keeps six significant digits, so 0.5 shows as "0.5" but 4294967295 as
// "4.29497e+09". Good for messages, not for values that are read back.
std::string Format(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Small uniform random source; the same seed always gives the same sequence.
class Rng {
public:
    // A state of 0 would stay 0 through every shift and xor, so seed 0 is swapped for a fixed
    // nonzero value.
    explicit Rng(uint32_t seed) : state(seed == 0 ? 0x9E3779B9u : seed) {}
    float Unit() {  // 0..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Uses the top 24 bits, which a float holds exactly, so the result can be 0 but stays
        // below 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t state;
};

// Gives each clip name its own default seeds, the same on every run. The cast to uint8_t makes
// bytes above 127 hash alike whether char is signed or not, and the unsigned product simply wraps.
uint32_t HashName(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// Reads one JSON object at a known path, rejecting keys it does not know.
class ObjectReader {
public:
    // Keeps a reference to the JSON value, so the document must outlive the reader. The key list
    // is used only here: a key that a reader function starts to use must be added to its list, or
    // recipes that give it are refused.
    ObjectReader(const json& value, std::string objectPath, std::initializer_list<std::string_view> keys)
        : obj(value), path(std::move(objectPath)) {
        if (!obj.is_object()) throw RecipeError{path, "expected an object"};
        for (const auto& item : obj.items()) {
            if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
                throw RecipeError{Child(path, item.key()), "unknown key"};
        }
    }

    bool Has(std::string_view key) const { return obj.contains(key); }
    // Ask Has or Required first: on a missing key this throws the JSON library's own exception,
    // which ReadClipRecipe does not catch.
    const json& At(std::string_view key) const { return obj.at(key); }
    std::string PathOf(std::string_view key) const { return Child(path, key); }
    const std::string& Path() const { return path; }

    const json& Required(std::string_view key) const {
        if (!Has(key)) throw RecipeError{PathOf(key), "missing"};
        return At(key);
    }

    // The fallback is returned without a range check. Callers use that to mark "not given" with a
    // value the recipe itself cannot write, such as 0 for a cutoffTo that must be 10 to 20000.
    double Number(std::string_view key, double fallback, double min, double max) const {
        if (!Has(key)) return fallback;
        const json& v = At(key);
        if (!v.is_number()) throw RecipeError{PathOf(key), "expected a number"};
        double d = v.get<double>();
        // Written as a negated "inside the range" so that a NaN, which fails every comparison, is
        // refused as well.
        if (!(d >= min && d <= max))
            throw RecipeError{PathOf(key), "expected a number from " + Format(min) + " to " + Format(max) +
                                               ", got " + Format(d)};
        return d;
    }
    double RequiredNumber(std::string_view key, double min, double max) const {
        Required(key);
        return Number(key, 0, min, max);
    }
    int64_t Integer(std::string_view key, int64_t fallback, int64_t min, int64_t max) const {
        if (!Has(key)) return fallback;
        const json& v = At(key);
        // Judged by value, not by how it is written: 2.0 passes and 2.5 does not. The range is
        // left to Number, which checks it before the cast, so the cast always fits.
        if (!v.is_number() || std::floor(v.get<double>()) != v.get<double>())
            throw RecipeError{PathOf(key), "expected a whole number"};
        return static_cast<int64_t>(Number(key, 0, static_cast<double>(min), static_cast<double>(max)));
    }
    bool Bool(std::string_view key, bool fallback) const {
        if (!Has(key)) return fallback;
        if (!At(key).is_boolean()) throw RecipeError{PathOf(key), "expected true or false"};
        return At(key).get<bool>();
    }
    std::string String(std::string_view key, std::string fallback) const {
        if (!Has(key)) return fallback;
        if (!At(key).is_string()) throw RecipeError{PathOf(key), "expected a text"};
        return At(key).get<std::string>();
    }
    // One of the given names; returns its index.
    size_t Choice(std::string_view key, size_t fallback,
                  std::initializer_list<std::string_view> names) const {
        // The index follows the order of the names, and callers cast it to an enum or compare it.
        // With the wave names, "saw" gives 2, so a list must keep the order of the enum it stands
        // for.
        if (!Has(key)) return fallback;
        std::string s = String(key, "");
        size_t i = 0;
        for (std::string_view n : names) {
            if (n == s) return i;
            ++i;
        }
        std::string list;
        for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
        throw RecipeError{PathOf(key), "expected one of " + list + ", got " + ShownJson(At(key))};
    }

private:
    const json& obj;
    std::string path;
};

// Without the key the default Modulation is returned; once the object is there, both rate and
// depth must be given.
Modulation ReadModulation(const ObjectReader& layer, std::string_view key, double maxDepth) {
    Modulation m;
    if (!layer.Has(key)) return m;
    ObjectReader r(layer.At(key), layer.PathOf(key), {"rate", "depth"});
    m.rate = static_cast<float>(r.RequiredNumber("rate", 0, 100));
    m.depth = static_cast<float>(r.RequiredNumber("depth", 0, maxDepth));
    return m;
}

FilterRecipe ReadFilter(const ObjectReader& layer) {
    FilterRecipe f;
    if (!layer.Has("filter")) return f;
    ObjectReader r(layer.At("filter"), layer.PathOf("filter"), {"type", "cutoff", "cutoffTo", "q"});
    r.Required("type");
    // The 1 added skips the enum's value 0, so "lowpass" becomes 1 and "bandpass" 3. Required has
    // already run, so the fallback index is never used.
    f.type = static_cast<FilterType>(1 + r.Choice("type", 0, {"lowpass", "highpass", "bandpass"}));
    f.cutoff = static_cast<float>(r.RequiredNumber("cutoff", 10, 20000));
    f.cutoffTo = static_cast<float>(r.Number("cutoffTo", 0, 10, 20000));
    f.q = static_cast<float>(r.Number("q", 0.707, 0.1, 30));
    return f;
}

// Keys left out of a given envelope keep the defaults of the Envelope struct, so those are changed
// there and not here. The curve is the exception: left out, it is linear.
Envelope ReadEnvelope(const ObjectReader& layer) {
    Envelope e;
    if (!layer.Has("envelope")) return e;
    ObjectReader r(layer.At("envelope"), layer.PathOf("envelope"),
                   {"attack", "decay", "sustain", "release", "curve"});
    e.attack = static_cast<float>(r.Number("attack", e.attack, 0, 60));
    e.decay = static_cast<float>(r.Number("decay", e.decay, 0, 60));
    e.sustain = static_cast<float>(r.Number("sustain", e.sustain, 0, 1));
    e.release = static_cast<float>(r.Number("release", e.release, 0, 60));
    e.curved = r.Choice("curve", 0, {"linear", "cubic"}) == 1;
    return e;
}

// At most `limit` + 1 tokens: one past the limit is enough to refuse the pattern.
std::vector<std::string> Tokens(const std::string& text, size_t limit) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string t;
    while (out.size() <= limit && in >> t) {
        // Bar lines are for the reader's eye only: "C4 . | E4 -" gives four steps, and the step
        // numbers in error texts do not count the bar.
        if (t != "|") out.push_back(t);
    }
    return out;
}

// Called before notes are added, with the total they would bring the clip to, so an oversized
// recipe is refused before its lists grow.
void CheckNoteCount(const std::string& path, size_t notes) {
    if (notes > MAX_NOTES)
        throw RecipeError{path, "more than the " + std::to_string(MAX_NOTES) + " notes a clip may have"};
}

// One parsed token, kept apart from the notes so that the pattern text is read once and replayed
// for each repeat.
struct PatternStep {
    std::vector<float> frequencies;  // empty: rest or hold
    float velocity = 1;
    bool hold = false;
};

// A pattern token, one per step: a note ("C5"), a chord ("C4+E4+G4"), a hit at the layer's
// frequency ("X" full, "x" soft), a rest (".") or a hold of the previous step ("-").
PatternStep ReadStep(const std::string& t, size_t i, float baseFrequency, const std::string& path) {
    PatternStep p;
    if (t == ".") {
    } else if (t == "-") {
        p.hold = true;
    } else if (t == "x" || t == "X") {
        p.frequencies.push_back(baseFrequency);
        p.velocity = t == "X" ? 1.0f : 0.55f;
    } else {
        size_t from = 0;
        // The bound includes the end of the token so that a trailing plus is caught: "C4+" leaves
        // an empty last name, which NoteFrequency answers with 0, and the step is refused. "C4+E4"
        // yields two frequencies and leaves at the break.
        while (from <= t.size()) {
            size_t plus = t.find('+', from);
            std::string_view name(t.data() + from, (plus == std::string::npos ? t.size() : plus) - from);
            float f = NoteFrequency(name);
            if (f <= 0)
                throw RecipeError{path, "step " + std::to_string(i + 1) + " \"" + t +
                                            "\" is not a note, a chord, x, X, . or -"};
            p.frequencies.push_back(f);
            if (plus == std::string::npos) break;
            from = plus + 1;
        }
    }
    return p;
}

// notesBefore: the notes of the clip's earlier layers.
void ReadPattern(const ObjectReader& r, const ClipRecipe& clip, float baseFrequency, size_t notesBefore,
                 LayerRecipe& layer) {
    double step = r.RequiredNumber("step", 0.001, 10);
    double start = r.Number("start", 0, 0, 60);
    int64_t repeat = r.Integer("repeat", 1, 1, 256);
    std::string key = "pattern";
    std::vector<std::string> tokens = Tokens(r.String(key, ""), MAX_NOTES);
    if (tokens.empty()) throw RecipeError{r.PathOf(key), "pattern has no steps"};
    // Counts steps, rests and holds included, which bounds the loops below. Chords can still give
    // more notes than steps, so the notes are counted separately as they are added.
    if (tokens.size() * static_cast<size_t>(repeat) > MAX_NOTES)
        throw RecipeError{r.PathOf(key), "more than the " + std::to_string(MAX_NOTES) +
                                             " steps a clip may have, repeats included"};

    std::vector<PatternStep> steps;
    for (size_t i = 0; i < tokens.size(); ++i)
        steps.push_back(ReadStep(tokens[i], i, baseFrequency, r.PathOf(key)));

    // Together with the flag below, this is what a hold needs: the notes from here to the end of
    // the list belong to the latest step that played, and a chord's notes are lengthened together.
    size_t lastStart = layer.notes.size();  // first note of the most recent step that played
    bool sounding = false;
    for (int64_t rep = 0; rep < repeat; ++rep) {
        for (size_t i = 0; i < steps.size(); ++i) {
            // Worked out from the step's index instead of added up, so rounding errors do not pile
            // up over many repeats. With start 0.5, step 0.25 and four steps, the third step of
            // the second round begins at 0.5 + (4 + 2) * 0.25 = 2.0 s.
            double at = start + (static_cast<double>(rep) * steps.size() + i) * step;
            const PatternStep& p = steps[i];
            if (p.hold) {
                if (!sounding)
                    throw RecipeError{r.PathOf(key), "step " + std::to_string(i + 1) +
                                                         " \"-\" holds nothing (it follows a rest)"};
                // Each hold adds one step to the gate: "C4 - -" at step 0.25 makes one note with a
                // gate of 0.75. The flag stays set, so holds can follow each other, but a pattern
                // cannot open with one.
                for (size_t n = lastStart; n < layer.notes.size(); ++n) layer.notes[n].gate += step;
                continue;
            }
            sounding = !p.frequencies.empty();
            lastStart = layer.notes.size();
            // Only steps that sound are checked; rests may run past the clip's end, and so may the
            // gate of a note that starts in time.
            if (sounding && at >= clip.length)
                throw RecipeError{r.PathOf(key), "step " + std::to_string(i + 1) + " starts at " +
                                                     Format(at) + " s, past the clip's length of " +
                                                     Format(clip.length) + " s"};
            CheckNoteCount(r.PathOf(key), notesBefore + layer.notes.size() + p.frequencies.size());
            for (float f : p.frequencies) layer.notes.push_back({at, step, f, p.velocity, 0});
        }
    }
}

void ReadScatter(const ObjectReader& layer, const ClipRecipe& clip, float baseFrequency, size_t notesBefore,
                 LayerRecipe& out) {
    ObjectReader r(layer.At("scatter"), layer.PathOf("scatter"),
                   {"count", "from", "to", "duration", "seed", "velocityJitter", "pitchJitter", "panSpread"});
    int64_t count = r.Integer("count", 1, 1, 2000);
    // Makes the count mandatory; the fallback of 1 in the line above only lets a missing key get
    // this far.
    r.Required("count");
    CheckNoteCount(r.PathOf("count"), notesBefore + static_cast<size_t>(count));
    double from = r.Number("from", 0, 0, clip.length);
    // The lower bound is the "from" just read, so the window cannot be turned round; equal ends
    // put every note at the same moment.
    double to = r.Number("to", clip.length, from, clip.length);
    double duration = r.RequiredNumber("duration", 0.0005, 60);
    // Without a seed the clip's name decides, so the same recipe scatters the same way on every
    // load, and renaming the clip changes it.
    Rng rng(static_cast<uint32_t>(r.Integer("seed", HashName(clip.name) + 17, 0, 0xFFFFFFFFll)));
    float velocityJitter = static_cast<float>(r.Number("velocityJitter", 0, 0, 1));
    float pitchJitter = static_cast<float>(r.Number("pitchJitter", 0, 0, 24));
    float panSpread = static_cast<float>(r.Number("panSpread", 0, 0, 1));
    for (int64_t i = 0; i < count; ++i) {
        NoteEvent n;
        // Each note takes four draws in a fixed order: start, velocity, pitch, pan. They are made
        // even when a jitter is 0, so changing one jitter leaves the other values as they were;
        // reordering these lines would change how every scatter comes out.
        n.start = from + (to - from) * rng.Unit();
        n.gate = duration;
        n.velocity = 1 - velocityJitter * rng.Unit();
        // The jitter is in semitones either way. With pitchJitter 12 and a draw of 0.75, the
        // exponent is 12 * 0.5 / 12 = 0.5, which raises the frequency by a factor of about 1.41,
        // or six semitones.
        n.frequency = baseFrequency * std::exp2(pitchJitter * (2 * rng.Unit() - 1) / 12);
        n.pan = panSpread * (2 * rng.Unit() - 1);
        out.notes.push_back(n);
    }
    // The draws come in random order; sorting leaves the notes in order of start, as a pattern
    // lays them out.
    std::sort(out.notes.begin(), out.notes.end(),
              [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
}

// Reads one layer and fills its notes from a pattern, a scatter or a single note. The clip must
// already have its name, for the default seeds, and its length, for the time limits; notesBefore
// carries the count of the earlier layers.
LayerRecipe ReadLayer(const json& value, const std::string& path, const ClipRecipe& clip, size_t index,
                      size_t notesBefore) {
    ObjectReader r(
        value, path,
        {"wave", "volume", "pan", "duty", "freq", "note", "glide", "glideTime", "vibrato", "tremolo",
         "filter", "envelope", "seed", "start", "duration", "pattern", "step", "repeat", "scatter"});
    LayerRecipe layer;
    r.Required("wave");
    layer.wave = static_cast<Wave>(r.Choice("wave", 0, {"sine", "square", "saw", "triangle", "noise"}));
    layer.volume = static_cast<float>(r.Number("volume", 1, 0, 4));
    layer.pan = static_cast<float>(r.Number("pan", 0, -1, 1));
    layer.duty = static_cast<float>(r.Number("duty", 0.5, 0.01, 0.99));
    layer.glide = static_cast<float>(r.Number("glide", 1, 0.01, 100));
    layer.glideTime = static_cast<float>(r.Number("glideTime", 0, 0, 60));
    layer.vibrato = ReadModulation(r, "vibrato", 12);
    layer.tremolo = ReadModulation(r, "tremolo", 1);
    layer.filter = ReadFilter(r);
    layer.envelope = ReadEnvelope(r);
    // The layer's index goes into the default seed so that layers of one clip do not share it: the
    // first adds 7919 to the name's hash, the second 15838. Moving a layer within the list
    // therefore changes its default seed.
    layer.seed = static_cast<uint32_t>(
        r.Integer("seed", HashName(clip.name) + 7919u * static_cast<uint32_t>(index + 1), 0, 0xFFFFFFFFll));

    if (r.Has("freq") && r.Has("note"))
        throw RecipeError{r.PathOf("note"), "give either freq or note, not both"};
    float base = static_cast<float>(r.Number("freq", 440, 1, 20000));
    if (r.Has("note")) {
        base = NoteFrequency(r.String("note", ""));
        if (base <= 0) throw RecipeError{r.PathOf("note"), "expected a note name such as \"A4\" or \"C#5\""};
    }

    // A duration counts as a source because it describes the single note a layer has when it gives
    // neither pattern nor scatter. Giving none of the three is fine: that note then lasts to the
    // clip's end.
    int sources = (r.Has("pattern") ? 1 : 0) + (r.Has("scatter") ? 1 : 0) + (r.Has("duration") ? 1 : 0);
    if (sources > 1) throw RecipeError{path, "give only one of pattern, scatter and duration"};
    if (!r.Has("pattern")) {
        for (std::string_view k : {"step", "repeat"})
            if (r.Has(k)) throw RecipeError{r.PathOf(k), "only used with a pattern"};
    }
    if (r.Has("scatter") && r.Has("start")) throw RecipeError{r.PathOf("start"), "not used with a scatter"};

    if (r.Has("pattern")) {
        ReadPattern(r, clip, base, notesBefore, layer);
    } else if (r.Has("scatter")) {
        ReadScatter(r, clip, base, notesBefore, layer);
    } else {
        // Stopping 0.0005 s short of the end leaves room for the shortest allowed duration. In a
        // clip of 2 s, a start of 0.5 gives a default duration of 1.5 s.
        double start = r.Number("start", 0, 0, clip.length - 0.0005);
        double duration = r.Number("duration", clip.length - start, 0.0005, 60);
        CheckNoteCount(path, notesBefore + 1);
        layer.notes.push_back({start, duration, base, 1, 0});
    }
    return layer;
}

ClipRecipe ReadClip(const json& value, const std::string& path, const std::string& name) {
    ObjectReader r(value, path, {"length", "loop", "channels", "peak", "highpass", "layers"});
    ClipRecipe clip;
    clip.name = name;
    clip.length = r.RequiredNumber("length", 0.001, MAX_CLIP_SECONDS);
    clip.loop = r.Bool("loop", false);
    clip.channels = static_cast<int>(r.Integer("channels", 1, 1, 2));
    clip.peak = static_cast<float>(r.Number("peak", clip.peak, 0.01, 1));
    // 0 means not given, since a recipe can only write 10 to 2000.
    clip.highPass = static_cast<float>(r.Number("highpass", 0, 10, 2000));
    const json& layers = r.Required("layers");
    std::string layersPath = r.PathOf("layers");
    if (!layers.is_array() || layers.empty())
        throw RecipeError{layersPath, "expected a list of at least one layer"};
    if (layers.size() > MAX_LAYERS)
        throw RecipeError{layersPath, "expected at most " + std::to_string(MAX_LAYERS) + " layers, got " +
                                          std::to_string(layers.size())};
    size_t notes = 0;
    double sounding = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string layerPath = Child(layersPath, i);
        clip.layers.push_back(ReadLayer(layers[i], layerPath, clip, i, notes));
        const LayerRecipe& layer = clip.layers.back();
        notes += layer.notes.size();
        // Adds up the time of every note, release included, with overlapping notes counted in
        // full: 100 notes with a gate of 0.5 and a release of 0.1 come to 60 s. This limits clips
        // that keep to the note count but use very long notes.
        for (const NoteEvent& note : layer.notes) sounding += note.gate + layer.envelope.release;
        // Checked after each layer, so the error names the layer that went over the limit.
        if (sounding > MAX_SOUNDING_SECONDS)
            throw RecipeError{layerPath, "the notes sound for " + Format(sounding) +
                                             " s in all so far, more than the " +
                                             Format(MAX_SOUNDING_SECONDS) + " s a clip may ask for"};
    }
    return clip;
}

}  // namespace

// Turns a name made of a capital letter, an optional # or b, and an octave of one digit with an
// optional minus into a frequency. Anything else gives 0, which callers take as "not a note".
float NoteFrequency(std::string_view name) {
    if (name.size() < 2) return 0;
    // Counted from C, where the octave number changes, although the letters start at A.
    static constexpr std::array<int, 7> SEMITONES = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = name[0];
    if (letter < 'A' || letter > 'G') return 0;
    int semitone = SEMITONES[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    bool negative = i < name.size() && name[i] == '-';
    if (negative) ++i;
    // The length test comes first and guards the reads after it: for "C#" the index is already
    // past the end, and 0 is returned before the name is read there.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return 0;
    int octave = (name[i] - '0') * (negative ? -1 : 1);
    // Note numbers with A4 at 69: (4 + 1) * 12 + 9. An accidental may cross the octave, so "Cb4"
    // gives 59, the same as "B3".
    int midi = (octave + 1) * 12 + semitone;
    return static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
}

RecipeParse ParseClipRecipe(std::string_view jsonText, const std::string& name, std::string_view fileName) {
    RecipeParse result;
    json doc;
    std::string detail;
    if (!ParseJson(jsonText, doc, detail)) {
        result.error = std::string(fileName) + ": " + detail;
        return result;
    }
    return ReadClipRecipe(doc, name, fileName);
}

RecipeParse ReadClipRecipe(const json& document, const std::string& name, std::string_view fileName) {
    RecipeParse result;
    try {
        result.recipes.push_back(ReadClip(document, "", name));
    } catch (const RecipeError& e) {
        result.recipes.clear();
        result.error = std::string(fileName) + ": " + (e.path.empty() ? "/" : e.path) + ": " + e.message;
    }
    return result;
}

// The clip is named after the file without its extension, so renaming the file renames the clip
// and changes its default seeds.
RecipeParse LoadClipRecipe(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        RecipeParse result;
        result.error = file.string() + ": cannot be read";
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseClipRecipe(text.str(), file.stem().string(), file.string());
}

RecipeParse LoadClipRecipes(const std::filesystem::path& folder) {
    RecipeParse result;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == RECIPE_EXTENSION) files.push_back(entry.path());
    // A folder that cannot be opened gives an empty iteration and sets the code, so the loop above
    // is skipped and the failure is reported here.
    if (ec) {
        result.error = folder.string() + ": cannot be read (" + ec.message() + ")";
        return result;
    }
    // Directory order is unspecified; sorting makes the order of recipes and error lines
    // repeatable.
    std::sort(files.begin(), files.end());
    // A file that fails adds its error on a line of its own and the loop goes on, so the result
    // can carry good recipes and errors together.
    for (const std::filesystem::path& file : files) {
        RecipeParse one = LoadClipRecipe(file);
        if (one.Ok())
            result.recipes.push_back(std::move(one.recipes.front()));
        else
            result.error += (result.error.empty() ? "" : "\n") + one.error;
    }
    return result;
}

}  // namespace eng
