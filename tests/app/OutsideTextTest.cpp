// Every reader of text that comes from outside the program refuses one nested 100,000 deep with one
// line, where each used to read it (a stored snapshot, a replay) or overflow the stack quoting it
// in its message (content files).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/InputTape.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/audio/ClipRecipe.h"
#include "engine/prefs/SnapshotStore.h"
#include "tests/support/AssetFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// Every bracket is closed, so the text is well-formed JSON and its depth is the only reason to
// refuse it.
const std::string DEEP = std::string(100'000, '[') + std::string(100'000, ']');
// Ends before the column number, which differs from case to case with the length of the text in
// front of the brackets.
const std::string TOO_DEEP = "nested more than 256 deep at line 1, column ";

struct OutsideTextTest : test::AssetFixture, ::testing::Test {};

TEST_F(OutsideTextTest, EveryReaderRefusesTextNestedTooDeepWithOneLine) {
    // Each row gives its reader the deep text in that reader's own format and returns the message,
    // so the loop below can hold all of them to the same limits. A new reader needs only a new
    // row.
    const struct {
        const char* reader;
        std::function<std::string()> read;  // the message
        std::string mentions;
    } cases[] = {
        {"template",
         [&] {
             Write("templates/Deep.json", R"({"name": )" + DEEP + "}");
             return library->Load("@templates/Deep").error;
         },
         "templates/Deep.json: /: expected valid JSON, " + TOO_DEEP},
        {"scene",
         [&] {
             // A scene file is an array at its root, unlike the other asset files here, so the
             // deep value sits inside a component of its first object.
             Write("scenes/Deep.json", "[{\"components\": [{\"type\": " + DEEP + "}]}]");
             return library->Load("@scenes/Deep").error;
         },
         "scenes/Deep.json: /: expected valid JSON, " + TOO_DEEP},
        {"material",
         [&] {
             Write("materials/Deep.json", R"({"color": )" + DEEP + "}");
             return library->Load("@materials/Deep").error;
         },
         "materials/Deep.json: /: expected valid JSON, " + TOO_DEEP},
        {"sound recipe file",
         [&] {
             Write("audio/Deep.json", R"({"length": )" + DEEP + "}");
             return library->Load("@audio/Deep").error;
         },
         "audio/Deep.json: /: expected valid JSON, " + TOO_DEEP},
        {"sound recipe text",
         [] { return eng::ParseClipRecipe(R"({"layers": )" + DEEP + "}", "Deep", "Deep.json").error; },
         "Deep.json: " + TOO_DEEP},
        {"stored snapshot",
         [] {
             eng::SnapshotStore store(R"({"kurvo-settings":1,"values":{"Coins":)" + DEEP + "}}",
                                      [](const std::string&) { return true; });
             // The store hands back no error from its constructor; what was wrong with the text is
             // asked for afterwards.
             return store.Damage();
         },
         "not JSON (" + TOO_DEEP},
        {"replay tape",
         [] {
             test::TempFolder dir;
             const std::string tape = (dir / "deep.tape").string();
             test::WriteFileBytes(tape, R"({"format":"kurvo-replay","seed":3,"note":)" + DEEP + "}\n{}\n");
             std::string error;
             // A tape that is accepted returns "read", which lacks the expected text and so fails
             // the case.
             if (kurvo::ReadTape(tape, error)) return std::string("read");
             // Drops the path before the first colon, since the temporary folder's name is not
             // known in advance.
             return error.substr(error.find(':'));
         },
         ":1: not a line of a replay file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        const std::string message = c.read();
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message.substr(0, 200);
        // The nested text alone is 200,000 characters long, so a message that quoted it whole
        // would fail here. The failure output above is cut to 200 characters for the same reason.
        EXPECT_LT(message.size(), 200u);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

// A text of a megabyte wherever a file can put one: every message quotes a bounded part of it.
TEST_F(OutsideTextTest, MessagesQuoteABoundedPartOfHugeTexts) {
    const std::string huge(1'000'000, 'x');
    // Each row puts the long text in a different place. The first seven files are well-formed JSON
    // and are refused for what they say; the last two already fail in the parser.
    const struct {
        const char* where;
        std::string file;  // templates/Huge.json
        std::string mentions;
    } cases[] = {
        {"node key", "{\"" + huge + "\": 1}", "templates/Huge.json: /xxx"},
        {"field key", R"({"components": [{"type": "Text", ")" + huge + "\": 1}]}",
         "expected a field of Text"},
        {"type name", R"({"components": [{"type": ")" + huge + "\"}]}",
         "expected a registered component type"},
        {"number", R"({"layer": ")" + huge + "\"}", "expected an integer from 0 to 31"},
        {"asset path",
         R"({"components": [{"type": "MeshRenderer", "sharedMaterials": ["@materials/)" + huge + "\"]}]}",
         "no asset"},
        {"base", R"({"base": "@templates/)" + huge + "\"}", "expected an existing template"},
        {"reference", R"({"components": [{"type": "Button", "target": "#)" + huge + "\"}]}",
         "expected a path to an object of this tree"},
        {"bad literal", R"({"name": )" + huge + "}", "expected valid JSON, parse error at line 1"},
        {"unterminated text", R"({"name": ")" + huge, "expected valid JSON, parse error at line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Write("templates/Huge.json", c.file);
        // Every row overwrites the same file, so a new library makes sure that no result for that
        // path carries over from the row before.
        eng::AssetLibrary fresh(root);
        const std::string message = fresh.Load("@templates/Huge").error;
        // Searching backwards from position 0 can match only at the very start, so the message has
        // to open with the file's name.
        EXPECT_EQ(message.rfind("templates/Huge.json: ", 0), 0u) << message.substr(0, 200);
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message.substr(0, 200);
        // Leaves room for the path, the expectation and a short excerpt, far below the million
        // characters of the text itself.
        EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
    }
}

}  // namespace
