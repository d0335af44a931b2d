/*
 * Checks how JSON sound recipes become lists of notes, and which texts are refused with what
 * message. Most tests hand text straight to ParseClipRecipe together with a name and a path, and
 * the path heads the error messages; the loading tests go through the file system instead.
 * Outcomes come back in a RecipeParse, which holds the recipes and an error string. A refused text
 * leaves the recipes empty, while a folder load can return both good recipes and an error. Macros
 * and small string builders assemble the larger JSON inputs.
 */
#include "engine/audio/ClipRecipe.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempFolder.h"

namespace eng {
namespace {

struct BrokenCase {
    const char* text;
    const char* message;  // the whole error must contain this
};

class BrokenRecipeFile : public testing::TestWithParam<BrokenCase> {};

// The message may sit anywhere in the error, but the file name must open it: rfind with position 0
// can match only at the very start, so a result of 0 means "begins with".
TEST_P(BrokenRecipeFile, NamesFileAndPath) {
    RecipeParse parsed = ParseClipRecipe(GetParam().text, "Go", "Go.json");
    EXPECT_FALSE(parsed.Ok());
    EXPECT_TRUE(parsed.recipes.empty());
    EXPECT_NE(parsed.error.find(GetParam().message), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.rfind("Go.json: ", 0), 0u) << parsed.error;
}

#define CLIP(body) body
// Puts the broken layer second, behind a valid sine layer, so the expected paths read /layers/1
// and a parser that always named layer 0 would fail. The pieces join as adjacent literals, so body
// must itself be a string literal.
#define LAYER(body) CLIP("{\"length\": 1, \"layers\": [{\"wave\": \"sine\"}, " body "]}")

// The clip built by LAYER is 1 s long, which the timing case relies on: with a step of 0.3 the
// fifth step starts at 4 * 0.3 = 1.2 s, past the end. In "C4 . -" the hold follows a rest, so
// there is no note to lengthen. The misspelt "lenght" case also has an empty layer list, and the
// unknown key is the problem that must be reported.
INSTANTIATE_TEST_SUITE_P(
    Audio, BrokenRecipeFile,
    testing::Values(
        BrokenCase{"{\"length\": ", "parse error at line 1"},
        BrokenCase{"[]", "Go.json: /: expected an object"},
        BrokenCase{CLIP("{\"layers\": [{\"wave\": \"sine\"}]}"), "/length: missing"},
        BrokenCase{CLIP("{\"length\": 1, \"lenght\": 2, \"layers\": []}"), "/lenght: unknown key"},
        BrokenCase{CLIP("{\"length\": 1, \"layers\": []}"), "/layers: expected a list"},
        BrokenCase{CLIP("{\"length\": 1, \"loop\": \"yes\", \"layers\": [{\"wave\": \"sine\"}]}"),
                   "/loop: expected true or false"},
        BrokenCase{CLIP("{\"length\": -1, \"layers\": [{\"wave\": \"sine\"}]}"),
                   "/length: expected a number from 0.001 to 30, got -1"},
        BrokenCase{LAYER("{\"wave\": \"sinus\"}"),
                   "/layers/1/wave: expected one of sine, square, saw, triangle, noise, got \"sinus\""},
        BrokenCase{LAYER("{\"volume\": 1}"), "/layers/1/wave: missing"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"envelope\": {\"sustain\": 2}}"),
                   "/layers/1/envelope/sustain: expected a number from 0 to 1"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"filter\": {\"type\": \"notch\", \"cutoff\": 100}}"),
                   "/layers/1/filter/type: expected one of lowpass, highpass, bandpass"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"note\": \"H4\"}"), "/layers/1/note: expected a note name"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"step\": 0.1, \"pattern\": \"C4 H4\"}"),
                   "/layers/1/pattern: step 2 \"H4\" is not a note"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"step\": 0.1, \"pattern\": \"C4 . -\"}"),
                   "/layers/1/pattern: step 3 \"-\" holds nothing"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"step\": 0.3, \"pattern\": \"C4 D4 E4 F4 G4\"}"),
                   "/layers/1/pattern: step 5 starts at 1.2 s, past the clip's length of 1 s"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"pattern\": \"C4\"}"), "/layers/1/step: missing"},
        BrokenCase{LAYER("{\"wave\": \"saw\", \"repeat\": 2}"), "/layers/1/repeat: only used with a pattern"},
        BrokenCase{LAYER("{\"wave\": \"noise\", \"scatter\": {\"count\": 2.5, \"duration\": 0.1}}"),
                   "/layers/1/scatter/count: expected a whole number"},
        BrokenCase{
            LAYER("{\"wave\": \"noise\", \"duration\": 1, \"scatter\": {\"count\": 2, \"duration\": 0.1}}"),
            "/layers/1: give only one of pattern, scatter and duration"}));

// A recipe asking for more than a clip may have is refused as it is read, naming where; one
// just inside every bound is read.
std::string Layers(size_t count, const std::string& layer) {
    // Repeats one layer's JSON into a list; the separator goes before every item but the first, as
    // JSON allows no trailing comma.
    std::string list;
    for (size_t i = 0; i < count; ++i) list += (i ? ", " : "") + layer;
    return "[" + list + "]";
}

std::string Steps(size_t count) {
    std::string pattern;
    for (size_t i = 0; i < count; ++i) pattern += i ? " C4" : "C4";
    return pattern;
}

TEST(ClipRecipes, RecipesPastTheBoundsAreRefused) {
    // The sizes are picked against the bounds. A longNote lasts 60 s plus a 60 s release, so two
    // reach exactly 240 s and a third makes 360 s. A pattern has 1000 steps of 0.001 s, the last
    // starting at 0.999 s and so still inside a 1 s clip. Four patterns give 4000 notes and two
    // scatters also 4000, both under 4096; one more of either goes over.
    const std::string sine = R"({"wave": "sine"})";
    const std::string longNote = R"({"wave": "sine", "duration": 60, "envelope": {"release": 60}})";
    const std::string pattern = R"({"wave": "saw", "step": 0.001, "pattern": ")" + Steps(1000) + "\"}";
    const std::string scatter = R"({"wave": "noise", "scatter": {"count": 2000, "duration": 0.005}})";
    struct Case {
        std::string text;
        std::string error;  // empty: read
    };
    // Two cases separate steps from notes. ". . . C4" plus 816 steps is 820, and five repeats make
    // 4100 steps but only 4085 notes, so rests must count as steps. The four-note chord repeated
    // 25 times is 25 steps but 100 notes, and with two scatters that makes 4100, so chord notes
    // must count singly. There substr(1) drops the opening bracket, letting the scatters continue
    // the list already begun as layers 1 and 2.
    const Case cases[] = {
        {R"({"length": 30, "layers": )" + Layers(7, sine) + "}", ""},
        {R"({"length": 14, "layers": )" + Layers(MAX_LAYERS, sine) + "}", ""},
        {R"({"length": 30.5, "layers": )" + Layers(1, sine) + "}",
         "/length: expected a number from 0.001 to 30"},
        {R"({"length": 1, "layers": )" + Layers(MAX_LAYERS + 1, sine) + "}",
         "/layers: expected at most 16 layers, got 17"},
        {R"({"length": 1, "layers": )" + Layers(20000, sine) + "}",
         "/layers: expected at most 16 layers, got 20000"},
        // Each note sounds for 2 minutes: two are the most a clip may ask for.
        {R"({"length": 1, "layers": )" + Layers(2, longNote) + "}", ""},
        {R"({"length": 1, "layers": )" + Layers(3, longNote) + "}",
         "/layers/2: the notes sound for 360 s in all so far, more than the 240 s"},
        {R"({"length": 1, "layers": )" + Layers(4, pattern) + "}", ""},
        {R"({"length": 1.1, "layers": )" + Layers(5, pattern) + "}",
         "/layers/4/pattern: more than the 4096 notes a clip may have"},
        {R"({"length": 5, "layers": [{"wave": "saw", "step": 0.001, "pattern": ")" + Steps(MAX_NOTES + 1) +
             "\"}]}",
         "/layers/0/pattern: more than the 4096 steps a clip may have"},
        {R"({"length": 1, "layers": [{"wave": "saw", "step": 0.001, "repeat": 5, "pattern": ". . . C4 )" +
             Steps(816) + "\"}]}",
         "/layers/0/pattern: more than the 4096 steps a clip may have, repeats included"},
        {R"({"length": 1, "layers": )" + Layers(2, scatter) + "}", ""},
        {R"({"length": 1, "layers": )" + Layers(3, scatter) + "}",
         "/layers/2/scatter/count: more than the 4096 notes a clip may have"},
        {R"({"length": 1, "layers": [{"wave": "sine", "step": 0.01, "repeat": 25, "pattern": "C4+E4+G4+C5"}, )" +
             Layers(2, scatter).substr(1) + "}",
         "/layers/2/scatter/count: more than the 4096 notes"},
    };
    for (const Case& c : cases) {
        const RecipeParse parsed = ParseClipRecipe(c.text, "Big", "audio/Big.json");
        if (c.error.empty()) {
            EXPECT_TRUE(parsed.Ok()) << parsed.error;
            continue;
        }
        EXPECT_TRUE(parsed.recipes.empty());
        // The expected text is a prefix, so a message may go on after it, but the path to the
        // offending place has to match exactly.
        EXPECT_EQ(parsed.error.rfind("audio/Big.json: " + c.error, 0), 0u) << parsed.error;
        // The error has to stay on one line, even for inputs with thousands of steps or layers.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

TEST(ClipRecipes, MissingFileIsReported) {
    EXPECT_EQ(LoadClipRecipe("/nonexistent/Go.json").error, "/nonexistent/Go.json: cannot be read");
    // Only the beginning is compared for a folder, whereas the single file's message above must
    // match in full.
    EXPECT_EQ(LoadClipRecipes("/nonexistent").error.rfind("/nonexistent: cannot be read", 0), 0u);
}

// One broken sound must not take the others with it.
TEST(ClipRecipes, FolderSkipsBadFilesAndKeepsTheRest) {
    test::TempFolder folder;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadClipRecipes reads the folder.
    auto write = [&](const char* name, const char* text) { std::ofstream(folder.Path() / name) << text; };
    write("Beep.json", R"({"length": 0.1, "layers": [{"wave": "sine"}]})");
    write("Bad.json", R"({"length": 0.1, "layers": [{"wave": "sinus"}]})");
    write("Zap.json", R"({"length": 0.2, "layers": [{"wave": "saw"}]})");
    write("notes.txt", "not a recipe");
    RecipeParse parsed = LoadClipRecipes(folder.Path());
    // Stops here on a wrong count, since the lines below index both recipes. Beep must come before
    // Zap, and each name is the file's name without its extension.
    ASSERT_EQ(parsed.recipes.size(), 2u);
    EXPECT_EQ(parsed.recipes[0].name, "Beep");
    EXPECT_EQ(parsed.recipes[1].name, "Zap");
    // Comparing the whole error also shows that notes.txt was passed over without a complaint.
    EXPECT_EQ(parsed.error,
              (folder.Path() / "Bad.json").string() +
                  ": /layers/0/wave: expected one of sine, square, saw, triangle, noise, got \"sinus\"");
}

// A lap has five steps of 0.1 s, as the bar line takes no time: C4, a hold, a rest, a chord and x.
// C4 starts at 0.05 and the hold stretches its gate to 0.2. The chord is step four, so both its
// notes start at 0.05 + 0.3 = 0.35. The x plays the layer's own freq of 100 at velocity 0.55. The
// second lap repeats all this 0.5 s later.
TEST(ClipRecipes, PatternExpandsIntoNotes) {
    RecipeParse parsed = ParseClipRecipe(R"({"length": 2, "layers": [
        {"wave": "square", "freq": 100, "step": 0.1, "start": 0.05, "repeat": 2,
         "pattern": "C4 - . | E4+G4 x"}]})",
                                         "Riff", "Riff.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    const std::vector<NoteEvent>& notes = parsed.recipes.at(0).layers.at(0).notes;
    struct Expected {
        double start, gate;
        float frequency, velocity;
    };
    const Expected expected[] = {
        {0.05, 0.2, 261.63f, 1}, {0.35, 0.1, 329.63f, 1}, {0.35, 0.1, 392.00f, 1}, {0.45, 0.1, 100, 0.55f},
        {0.55, 0.2, 261.63f, 1}, {0.85, 0.1, 329.63f, 1}, {0.85, 0.1, 392.00f, 1}, {0.95, 0.1, 100, 0.55f},
    };
    // The counts must agree before the loop, which uses the index of one list on the other.
    ASSERT_EQ(notes.size(), std::size(expected));
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].start, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(notes[i].gate, expected[i].gate, 1e-9) << i;
        // The tolerance is wide because the expected frequencies are rounded to two decimals.
        EXPECT_NEAR(notes[i].frequency, expected[i].frequency, 0.01) << i;
        EXPECT_FLOAT_EQ(notes[i].velocity, expected[i].velocity) << i;
    }
}

// Equal temperament around A4 = 440 Hz: C4 lies nine semitones lower, 440 * 2^(-9/12) = 261.626,
// and A-1 five octaves lower, 440 / 32 = 13.75, so the minus sign belongs to the octave. A result
// of 0 marks a name that is not a note: an unknown letter, no octave, a two-digit octave or a
// lower-case letter.
TEST(ClipRecipes, NoteNames) {
    const std::pair<const char*, float> cases[] = {{"A4", 440.0f},    {"C4", 261.626f}, {"C#5", 554.365f},
                                                   {"Bb2", 116.541f}, {"A-1", 13.75f},  {"H4", 0},
                                                   {"A", 0},          {"A10", 0},       {"c4", 0}};
    for (const auto& [name, hz] : cases) EXPECT_NEAR(NoteFrequency(name), hz, 0.01) << name;
}

}  // namespace
}  // namespace eng
