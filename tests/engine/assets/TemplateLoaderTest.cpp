/*
 * Checks how JSON templates and scenes become live objects: field values, object and component
 * references, shared assets, inheritance between templates, preloading and refusal of broken
 * files. TemplateProbe is a component registered with the engine by name, so the JSON written by
 * the fixture can fill it and the tests can read back what arrived. TemplateLoaderTest writes a
 * small set of good files before each test; a test adds its own, instantiates or loads, then
 * compares pointers and values. Broken files run through one parameterised test, fed by a table of
 * files and expected messages. HookRecorder components append to the list behind test::Calls(),
 * which shows whether and in what order lifecycle hooks ran.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/AssetFixture.h"

namespace {

enum class ProbeMode { Calm, Wild };

// Holds one field of every kind a template can fill.
class TemplateProbe : public eng::Component {
    // The defaults below differ from what the Car template sets, for example speed 10 against 12.5
    // and Calm against Wild, so a field the loader skipped shows up as a failed comparison.
    ENG_COMPONENT(TemplateProbe)
public:
    float speed = 10;
    int count = 0;
    bool flag = false;
    std::string text;
    eng::Vec3 offset{0};
    // The scalar part comes first, so this is the identity rotation. In JSON the same field is
    // written as three Euler angles in degrees.
    eng::Quat turn{1, 0, 0, 0};
    eng::Color tint;
    ProbeMode mode = ProbeMode::Calm;
    std::vector<float> weights;
    // The four kinds of reference below are all written as an object path in JSON. The C++ type of
    // the field decides what is taken from that object: the object itself, its Transform, or a
    // component of the named type.
    eng::Ref<eng::GameObject> target;
    eng::Ref<eng::Transform> pivot;
    eng::Ref<eng::MeshRenderer> renderer;
    eng::Ref<TemplateProbe> other;
    std::vector<eng::Ref<eng::GameObject>> wheels;
    std::shared_ptr<eng::Material> material;
    std::shared_ptr<const eng::Material> readOnly;  // as clips are held
    std::vector<std::shared_ptr<eng::Material>> palette;
    // Holds the template asset itself, not an object made from it: loading a Car does not create a
    // Puff.
    std::shared_ptr<eng::Template> spawn;
    // Refs as they stood when OnCreate ran: every field is set before any hook.
    bool targetSetAtCreate = false;
    // Not registered as a field, so no JSON can set the flag; true can only come from this hook
    // having seen a filled reference.
    void OnCreate() override { targetSetAtCreate = static_cast<bool>(target); }
};

// The strings are the spellings accepted in JSON, and they are also listed in the refusal of an
// unknown name ("expected one of Calm, Wild"), so renaming or reordering them changes an expected
// message below.
ENG_REGISTER_ENUM(ProbeMode, {{"Calm", ProbeMode::Calm}, {"Wild", ProbeMode::Wild}});
// A key that is not registered here is refused as an unknown field. The refusal lists the fields
// in this order, and the UnknownField case expects it to begin with "speed, count,", so these two
// must stay in front. New fields can be appended at the end.
ENG_REGISTER_COMPONENT(TemplateProbe, [](eng::TypeBuilder<TemplateProbe>& t) {
    t.Field("speed", &TemplateProbe::speed)
        .Field("count", &TemplateProbe::count)
        .Field("flag", &TemplateProbe::flag)
        .Field("text", &TemplateProbe::text)
        .Field("offset", &TemplateProbe::offset)
        .Field("turn", &TemplateProbe::turn)
        .Field("tint", &TemplateProbe::tint)
        .Field("mode", &TemplateProbe::mode)
        .Field("weights", &TemplateProbe::weights)
        .Field("target", &TemplateProbe::target)
        .Field("pivot", &TemplateProbe::pivot)
        .Field("renderer", &TemplateProbe::renderer)
        .Field("other", &TemplateProbe::other)
        .Field("wheels", &TemplateProbe::wheels)
        .Field("material", &TemplateProbe::material)
        .Field("readOnly", &TemplateProbe::readOnly)
        .Field("palette", &TemplateProbe::palette)
        .Field("spawn", &TemplateProbe::spawn);
});

// Registered without naming its base: references to a TemplateProbe still take it.
class DerivedProbe : public TemplateProbe {
    ENG_COMPONENT(DerivedProbe)
};
// The empty builder declares neither a base nor any fields, so a match against a TemplateProbe
// reference can only come from the C++ inheritance.
ENG_REGISTER_COMPONENT(DerivedProbe, [](eng::TypeBuilder<DerivedProbe>&) {});

// A "#" path starts at the root of the template, wherever the component using it sits:
// "#Base/Chassis" goes down two levels, while the "#" on Chassis means the car itself. An "@" path
// names an asset by folder and file name without the extension. The null between the wheels is
// deliberate, to show that an empty entry keeps its place. Body is used by the renderer and by two
// probe fields, so sharing can be checked by pointer.
const char* CAR = R"({
  "name": "Car", "tag": "Player", "layer": 8,
  "components": [{
    "type": "TemplateProbe", "speed": 12.5, "count": 3, "flag": true, "text": "hi",
    "offset": [1, 2, 3], "turn": [0, 90, 0], "tint": "#ff000080", "mode": "Wild", "weights": [0.5, 2],
    "target": "#Base/Chassis", "pivot": "#Base", "renderer": "#Base/Chassis", "other": "#Base/Chassis",
    "wheels": ["#Base/WheelL", null, "#Base/WheelR"],
    "material": "@materials/Body", "readOnly": "@materials/Glass", "palette": ["@materials/Body", "@materials/Glass"],
    "spawn": "@templates/Puff"
  }],
  "children": [{
    "name": "Base", "position": [0, 0.5, 0],
    "children": [
      {"name": "Chassis", "scale": [2, 1, 3], "components": [
        {"type": "MeshRenderer", "mesh": {"kind": "roundedBox", "size": [1.8, 0.6, 3.4]},
         "sharedMaterials": ["@materials/Body"]},
        {"type": "TemplateProbe", "target": "#"}]},
      {"name": "WheelL", "active": false, "position": [-0.9, 0, 1]},
      {"name": "WheelR", "position": [0.9, 0, 1], "rotation": [0, 0, 90]}
    ]
  }]
})";

// AssetFixture supplies the engine, library, scene and file helpers and is not itself a gtest
// fixture, which is why Test is added as a second base. It is listed first, so it is fully built
// before Test.
struct TemplateLoaderTest : test::AssetFixture, ::testing::Test {
    // Runs again for each test, since gtest makes a new fixture object every time. The Car needs
    // the other three files, so removing one of them breaks the tests that load it. LoadAll's
    // expected count of 4 also depends on this list.
    TemplateLoaderTest() {
        WriteAll({{"materials/Body.json", R"({"color": [1, 0, 0]})"},
                  {"materials/Glass.json", R"({"color": [0.1, 0.1, 0.1, 0.8]})"},
                  {"templates/Puff.json", R"({"name": "Puff"})"},
                  {"templates/Car.json", CAR}});
    }
};

// Two copies are made from one template at different places. If references were resolved once for
// the template instead of once per copy, the second car would point into the first, and the
// pointer checks in the loop would fail for one of them.
TEST_F(TemplateLoaderTest, FieldsOfEveryKindAreSetAndReferencesPointIntoTheirOwnCopy) {
    eng::GameObject* a = eng::Instantiate("@templates/Car", {5, 0, 0}, eng::Euler(0, 45, 0));
    eng::GameObject* b = eng::Instantiate("@templates/Car", {-5, 0, 0}, eng::Quat(1, 0, 0, 0));
    // Fatal, because everything below dereferences both cars.
    ASSERT_TRUE(a && b);
    for (eng::GameObject* car : {a, b}) {
        auto* p = car->GetComponent<TemplateProbe>();
        ASSERT_NE(p, nullptr);
        eng::Transform& t = car->GetTransform();
        // Find takes a path relative to the transform it is called on and gives a Transform, so
        // Object() is needed to get to the game object.
        eng::GameObject& chassis = t.Find("Base/Chassis")->Object();
        EXPECT_EQ(p->target.Get(), &chassis);
        // Chassis lies two levels below the component that refers to it, so a set reference at
        // OnCreate means the child objects already existed when the root's hook ran.
        EXPECT_TRUE(p->targetSetAtCreate);
        EXPECT_EQ(p->pivot.Get(), t.Find("Base"));
        EXPECT_EQ(p->renderer.Get(), chassis.GetComponent<eng::MeshRenderer>());
        EXPECT_EQ(p->other.Get(), chassis.GetComponent<TemplateProbe>());
        // Checks that "#" on a nested component reaches the root of the car and not the object
        // holding the component.
        EXPECT_EQ(chassis.GetComponent<TemplateProbe>()->target.Get(), car);
        ASSERT_EQ(p->wheels.size(), 3u);
        EXPECT_EQ(p->wheels[0].Get(), &t.Find("Base/WheelL")->Object());
        // The null entry leaves an empty reference in slot 1. Were it dropped, the list would have
        // two elements and WheelR would move from index 2 to 1.
        EXPECT_FALSE(p->wheels[1]);
        EXPECT_EQ(p->wheels[2].Get(), &t.Find("Base/WheelR")->Object());
        // WheelL is switched off, yet both Find and the reference in slot 0 reach it: being
        // inactive does not hide an object from path lookup.
        EXPECT_FALSE(t.Find("Base/WheelL")->Object().activeSelf());
    }
    auto* p = a->GetComponent<TemplateProbe>();
    EXPECT_FLOAT_EQ(p->speed, 12.5f);
    EXPECT_EQ(p->count, 3);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->text, "hi");
    EXPECT_EQ(p->offset, eng::Vec3(1, 2, 3));
    // Rotations are compared by the angle between them, as rounding makes the components differ
    // slightly and a quaternion and its negation stand for the same rotation.
    EXPECT_LT(eng::QuatAngle(p->turn, eng::Euler(0, 90, 0)), 0.01f);
    // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(p->mode, ProbeMode::Wild);
    EXPECT_EQ(p->weights, (std::vector<float>{0.5f, 2}));
    EXPECT_EQ(a->Tag(), "Player");
    EXPECT_EQ(a->Layer(), 8);
    // The position passed to Instantiate is checked in world space with a small tolerance, since
    // it may have gone through matrix arithmetic.
    EXPECT_NEAR(glm::distance(a->GetTransform().position(), eng::Vec3(5, 0, 0)), 0, 1e-5);
    EXPECT_LT(eng::QuatAngle(a->GetTransform().rotation(), eng::Euler(0, 45, 0)), 0.01f);
    EXPECT_EQ(a->GetTransform().Find("Base/Chassis")->localScale(), eng::Vec3(2, 1, 3));

    // Assets are loaded once and shared by both copies.
    auto* q = b->GetComponent<TemplateProbe>();
    // These compare pointers, not contents. Two equal but separately loaded materials would fail,
    // both between the cars and between the single field and the list of one car.
    EXPECT_EQ(p->material, q->material);
    EXPECT_EQ(p->material, p->palette[0]);
    EXPECT_EQ(p->readOnly, p->palette[1]);
    EXPECT_EQ(p->material->name, "Body");
    EXPECT_EQ(p->palette[1]->color, eng::Color(0.1f, 0.1f, 0.1f, 0.8f));
    ASSERT_TRUE(p->spawn);
    EXPECT_EQ(p->spawn->RootName(), "Puff");
    // Asking the library again returns the very template the field holds, so a field and a direct
    // load go through the same store.
    EXPECT_EQ(p->spawn, library->Load<eng::Template>("@templates/Puff").asset);
}

// The field "other" is declared as a reference to TemplateProbe, but object B carries only a
// DerivedProbe. The reference must accept the derived component although its registration never
// mentions the base.
TEST_F(TemplateLoaderTest, ComponentReferencesFollowTheCppTypes) {
    Write("templates/Pair.json", R"({"name": "P", "components": [{"type": "TemplateProbe", "other": "#B"}],
        "children": [{"name": "B", "components": [{"type": "DerivedProbe"}]}]})");
    eng::GameObject* p = eng::Instantiate("@templates/Pair", {0, 0, 0}, eng::Quat(1, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetComponent<TemplateProbe>()->other.Get(),
              p->GetTransform().Find("B")->Object().GetComponent<DerivedProbe>());
}

// No frame is run here, so the recorded calls can only have been made inside Instantiate. Each
// object gets Create and then Enable before its child is visited. The inactive child gets neither,
// which is why "off" is missing from the list.
TEST_F(TemplateLoaderTest, InstantiateRunsCreateAndEnableOfTheWholeTreeBeforeReturning) {
    Write("templates/Hooks.json", R"({"name": "R", "components": [{"type": "HookRecorder", "label": "root"}],
        "children": [{"name": "On", "components": [{"type": "HookRecorder", "label": "on"}]},
                     {"name": "Off", "active": false, "components": [{"type": "HookRecorder", "label": "off"}]}]})");
    ASSERT_NE(eng::Instantiate("@templates/Hooks", {0, 0, 0}, eng::Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(test::Calls(),
              (std::vector<std::string>{"root.Create", "root.Enable", "on.Create", "on.Enable"}));
}

// Three layers are stacked: Human derives from Model, and Garage includes Human as a child under
// the new name Shown. Components are matched by type and children by name, so an entry that
// matches changes the inherited one, an entry without a match is added, and "remove" drops the
// inherited child.
TEST_F(TemplateLoaderTest, DerivedTemplatesOverrideAddAndRemove) {
    WriteAll({{"templates/Model.json",
               R"({"name": "Model", "components": [{"type": "TemplateProbe", "speed": 5, "count": 2,
                  "target": "#Body"}],
                  "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "sharedMaterials": ["@materials/Body"]}]},
                               {"name": "Spoiler"}]})"},
              {"templates/Human.json", R"({"base": "@templates/Model", "name": "Human", "tag": "Player",
                  "components": [{"type": "TemplateProbe", "speed": 9}, {"type": "HookRecorder", "label": "human"}],
                  "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "sharedMaterials": ["@materials/Glass"]}]},
                               {"name": "Spoiler", "remove": true},
                               {"name": "Crown", "active": false}]})"},
              {"templates/Garage.json", R"({"name": "Garage", "children": [
                  {"base": "@templates/Human", "name": "Shown", "position": [1, 0, 0]},
                  {"name": "Label", "components": [{"type": "TemplateProbe", "target": "#Shown/Body"}]}]})"}});
    eng::GameObject* g = eng::Instantiate("@templates/Garage", {0, 0, 0}, eng::Quat(1, 0, 0, 0));
    ASSERT_NE(g, nullptr);
    eng::GameObject& shown = g->GetTransform().Find("Shown")->Object();
    // Human repeats the TemplateProbe with only a speed, so this is one merged component: speed
    // goes from 5 to 9, while count and target come from Model.
    auto* p = shown.GetComponent<TemplateProbe>();
    EXPECT_FLOAT_EQ(p->speed, 9);  // overridden
    EXPECT_EQ(p->count, 2);        // kept from the base
    // The base's own reference still points inside the included tree.
    EXPECT_EQ(p->target.Get(), &shown.GetTransform().Find("Body")->Object());
    EXPECT_EQ(shown.Tag(), "Player");
    EXPECT_EQ(shown.GetTransform().localPosition(), eng::Vec3(1, 0, 0));
    // Model has no HookRecorder, so finding one shows that an unmatched component type is added to
    // the inherited ones.
    EXPECT_NE(shown.GetComponent<test::HookRecorder>(), nullptr);
    EXPECT_EQ(shown.GetTransform().Find("Spoiler"), nullptr);
    // Crown exists only in Human and is inactive, but it is still part of the tree and can be
    // found.
    EXPECT_NE(shown.GetTransform().Find("Crown"), nullptr);
    // The child Body was matched by name and its renderer by type, so Glass takes the place of the
    // inherited Body material.
    EXPECT_EQ(
        shown.GetTransform().Find("Body")->Object().GetComponent<eng::MeshRenderer>()->sharedMaterial()->name,
        "Glass");
    // Label sits beside the included tree and reaches into it from the Garage root, using the name
    // Shown given there and not Human.
    auto* label = g->GetTransform().Find("Label")->Object().GetComponent<TemplateProbe>();
    EXPECT_EQ(label->target.Get(), &shown.GetTransform().Find("Body")->Object());
    // The base itself is unchanged by what derives from it.
    eng::GameObject* model = eng::Instantiate("@templates/Model", {0, 0, 0}, eng::Quat(1, 0, 0, 0));
    EXPECT_FLOAT_EQ(model->GetComponent<TemplateProbe>()->speed, 5);
    EXPECT_NE(model->GetTransform().Find("Spoiler"), nullptr);
}

// Read behind a splash: nothing is built, and the later load builds from what was read even
// when the files are gone by then. A broken scene gives the message its load would give.
TEST_F(TemplateLoaderTest, APreloadedSceneIsReadWithoutBeingBuiltAndLaterLoadsFromWhatWasRead) {
    Write("scenes/Level.json", R"([{"base": "@templates/Car"}])");
    // An empty string means success; otherwise the returned text is the error. Both PreloadScene
    // and LoadSceneInto take the bare scene name, while IsLoaded takes the folder as well, without
    // "@" or extension.
    EXPECT_EQ(eng::PreloadScene("Level", *library), "");
    EXPECT_TRUE(library->IsLoaded("scenes/Level"));
    EXPECT_TRUE(library->IsLoaded("templates/Car"));
    EXPECT_EQ(scene().ObjectCount(), 0u);
    EXPECT_TRUE(test::Calls().empty());
    // With both folders gone, the load below has nothing to read from disk and can succeed only
    // from what the library kept. The Car must have been kept too, since the scene is based on it.
    std::filesystem::remove_all(root / "scenes");
    std::filesystem::remove_all(root / "templates");
    ASSERT_TRUE(eng::LoadSceneInto(scene(), "Level", *library));
    EXPECT_NE(scene().FindObjectOfType<TemplateProbe>(), nullptr);

    // This write comes after the folders were deleted, so the helper has to create "scenes" anew.
    // The missing template lets the scene file itself parse and makes the failure arise from what
    // it refers to.
    Write("scenes/Broken.json", R"([{"base": "@templates/Missing"}])");
    const std::string error = eng::PreloadScene("Broken", *library);
    EXPECT_FALSE(error.empty());
    std::string loadError;
    EXPECT_FALSE(eng::LoadSceneInto(scene(), "Broken", *library, &loadError));
    EXPECT_EQ(error, loadError);
    EXPECT_NE(eng::PreloadScene("Nowhere", *library), "");
}

struct BrokenCase {
    // Becomes the last part of the gtest test name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Keys are paths below the asset root. A case either supplies templates/Broken.json, which the
    // default scene includes, or supplies scenes/Level.json to replace that scene.
    std::map<std::string, std::string> files;  // written besides the fixture's good files
    std::string expected;                      // the whole message, or its start
};

// gtest uses this to print the parameter; without it a failing case would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) {
    return os << c.name;
}

// TemplateLoaderTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class BrokenFileTest : public TemplateLoaderTest, public ::testing::WithParamInterface<BrokenCase> {};

// Each scene holds a good tree before the broken one: neither may be created.
TEST_P(BrokenFileTest, IsRefusedWithOneMessageAndLeavesNoObject) {
    WriteAll(GetParam().files);
    if (!GetParam().files.count("scenes/Level.json"))
        Write("scenes/Level.json", R"([{"name": "Good", "components": [{"type": "HookRecorder"}]},
                                       {"base": "@templates/Broken"}])");
    std::vector<std::string> lines;
    // The callback holds a reference to the local list, so it must be removed before the list goes
    // away. Only non-fatal checks may stand between adding and removing it: a failing ASSERT would
    // return early and leave the sink registered.
    int sink = eng::Trace::AddSink([&](const nlohmann::json& e) {
        if (e.value("kind", "") == "engine") lines.push_back(e.value("text", ""));
    });
    std::string error;
    EXPECT_FALSE(eng::LoadSceneInto(scene(), "Level", *library, &error));
    eng::Trace::RemoveSink(sink);
    // Only as many characters as the case gives are compared, so a case can leave off the tail of
    // a long message, such as the full list of fields. The whole error is printed on failure.
    EXPECT_EQ(error.substr(0, GetParam().expected.size()), GetParam().expected) << error;
    // Compares the entire list, so a second engine line fails the test as surely as none. The
    // logged line is the returned error behind a fixed prefix.
    EXPECT_EQ(lines, std::vector<std::string>{"[assets] " + error});
    EXPECT_EQ(scene().ObjectCount(), 0u);
    EXPECT_TRUE(test::Calls().empty());
    // Nothing broken is kept: the good template files still load.
    EXPECT_TRUE(library->Load("@templates/Car"));
}

// A message gives the file at fault, then a JSON path with zero-based indices, then what was
// expected. The file is where the fault lies, so a bad material used by Broken is reported as
// materials/Bad.json. For broken JSON the path is just "/" and the parser gives the column: in
// {"name": "X",, } the second comma is character 14. Size also decides who refuses: 1e39 fits a
// double but not a float and meets the range check, while 1e400 overflows a double and already
// fails in the parser.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"BadJson",
                   {{"templates/Broken.json", R"({"name": "X",, })"}},
                   "templates/Broken.json: /: expected valid JSON, parse error at line 1, column 14"},
        BrokenCase{
            "UnknownComponent",
            {{"templates/Broken.json", R"({"components": [{"type": "Nope"}]})"}},
            "templates/Broken.json: /components/0/type: expected a registered component type, got \"Nope\""},
        BrokenCase{
            "UnknownField",
            {{"templates/Broken.json", R"({"components": [{"type": "TemplateProbe", "sped": 1}]})"}},
            "templates/Broken.json: /components/0/sped: expected a field of TemplateProbe (speed, count,"},
        BrokenCase{"WrongValueType",
                   {{"templates/Broken.json",
                     R"({"children": [{"components": [{"type": "TemplateProbe", "speed": "fast"}]}]})"}},
                   "templates/Broken.json: /children/0/components/0/speed: expected a number, got \"fast\""},
        BrokenCase{"WrongElementType",
                   {{"templates/Broken.json",
                     R"({"components": [{"type": "TemplateProbe", "weights": [1, true]}]})"}},
                   "templates/Broken.json: /components/0/weights/1: expected a number, got true"},
        BrokenCase{
            "UnknownEnumName",
            {{"templates/Broken.json", R"({"components": [{"type": "TemplateProbe", "mode": "Mad"}]})"}},
            "templates/Broken.json: /components/0/mode: expected one of Calm, Wild, got \"Mad\""},
        BrokenCase{
            "DanglingReference",
            {{"templates/Broken.json",
              R"({"children": [{"name": "A"}], "components": [{"type": "TemplateProbe", "wheels": ["#A", "#B"]}]})"}},
            "templates/Broken.json: /components/0/wheels/1: expected a path to an object of this tree, "
            "\"#B\" names none"},
        BrokenCase{
            "ReferenceToMissingComponent",
            {{"templates/Broken.json",
              R"({"children": [{"name": "A"}], "components": [{"type": "TemplateProbe", "renderer": "#A"}]})"}},
            "templates/Broken.json: /components/0/renderer: expected an object with a MeshRenderer "
            "component, \"#A\" has none"},
        BrokenCase{"MissingAsset",
                   {{"templates/Broken.json",
                     R"({"components": [{"type": "TemplateProbe", "material": "@materials/Nope"}]})"}},
                   "templates/Broken.json: /components/0/material: expected an existing asset: no asset "
                   "\"@materials/Nope\" (no file materials/Nope.json)"},
        BrokenCase{"AssetOfAnotherKind",
                   {{"templates/Broken.json",
                     R"({"components": [{"type": "TemplateProbe", "material": "@templates/Puff"}]})"}},
                   "templates/Broken.json: /components/0/material: expected an asset of the field's kind"},
        BrokenCase{"BrokenMaterial",
                   {{"materials/Bad.json", R"({"color": [1, 0]})"},
                    {"templates/Broken.json",
                     R"({"components": [{"type": "TemplateProbe", "material": "@materials/Bad"}]})"}},
                   "materials/Bad.json: /color: expected a colour"},
        BrokenCase{
            "MissingBase",
            {{"templates/Broken.json", R"({"base": "@templates/Nope"})"}},
            "templates/Broken.json: /base: expected an existing template: no asset \"@templates/Nope\""},
        BrokenCase{
            "IncludesItself",
            {{"templates/Broken.json", R"({"children": [{"base": "@templates/Broken"}]})"}},
            "templates/Broken.json: /children/0/base: expected an existing template: \"@templates/Broken\" "
            "includes itself: scenes/Level -> templates/Broken -> templates/Broken"},
        BrokenCase{"IncludesItselfThroughAnother",
                   {{"templates/Broken.json", R"({"base": "@templates/Loop"})"},
                    {"templates/Loop.json", R"({"children": [{"base": "@templates/Broken"}]})"}},
                   "templates/Loop.json: /children/0/base: expected an existing template: "
                   "\"@templates/Broken\" includes itself"},
        BrokenCase{"UnknownNodeKey",
                   {{"templates/Broken.json", R"({"children": [{"nmae": "A"}]})"}},
                   "templates/Broken.json: /children/0/nmae: expected a node key"},
        BrokenCase{"LayerOutOfRange",
                   {{"templates/Broken.json", R"({"layer": 32})"}},
                   "templates/Broken.json: /layer: expected an integer from 0 to 31, got 32"},
        BrokenCase{
            "BadMesh",
            {{"templates/Broken.json",
              R"({"components": [{"type": "MeshRenderer", "mesh": {"kind": "cube"}}]})"}},
            "templates/Broken.json: /components/0/mesh: expected a valid mesh (unknown primitive \"cube\""},
        // A name that must be among a list, and is not: the animation would never play.
        BrokenCase{"ClipNamesNoneOfItsClips",
                   {{"templates/Broken.json",
                     R"({"components": [{"type": "LegacyAnimation", "clip": "FlashFadeOutAnim"}]})"}},
                   "templates/Broken.json: /components/0: expected \"clip\" to name one of its \"clips\", "
                   "\"FlashFadeOutAnim\" is none of them"},
        BrokenCase{"DefaultStateNamesNoneOfItsStates",
                   {{"templates/Broken.json",
                     R"({"components": [{"type": "Animator", "defaultState": "Idle",
                         "states": [{"name": "Spawn", "clip": "scale"}]}]})"}},
                   "templates/Broken.json: /components/0: expected \"defaultState\" to name one of its "
                   "\"states\", \"Idle\" is none of them"},
        BrokenCase{
            "NextStateNamesNoneOfTheStates",
            {{"templates/Broken.json",
              R"({"components": [{"type": "Animator",
                         "states": [{"name": "Spawn", "clip": "scale", "next": "Idle"}]}]})"}},
            "templates/Broken.json: /components/0: expected the \"next\" of state \"Spawn\" to name one of "
            "its \"states\", \"Idle\" is none of them"},
        // Numbers out of range: a field's own range, the one every other number of a file keeps, and
        // a number past a double's range.
        BrokenCase{
            "SizeOutOfItsRange",
            {{"templates/Broken.json",
              R"({"children": [{"components": [{"type": "BoxCollider", "size": [1, 1e12, 1]}]}]})"}},
            "templates/Broken.json: /children/0/components/0/size: expected numbers from 0.001 to 5000, "
            "got 1000000000000.0"},
        BrokenCase{"MassZero",
                   {{"templates/Broken.json", R"({"components": [{"type": "RigidBody", "mass": 0}]})"}},
                   "templates/Broken.json: /components/0/mass: expected numbers from 0.001 to 1000, got 0"},
        BrokenCase{
            "CountOutOfItsRange",
            {{"templates/Broken.json", R"({"components": [{"type": "ParticleEffect", "count": 100000}]})"}},
            "templates/Broken.json: /components/0/count: expected numbers from 0 to 10000, got 100000"},
        BrokenCase{
            "NumberPastTheFileLimit",
            {{"templates/Broken.json", R"({"components": [{"type": "TemplateProbe", "speed": -1e12}]})"}},
            "templates/Broken.json: /components/0/speed: expected numbers from -1e+06 to 1e+06, got "
            "-1000000000000.0"},
        BrokenCase{
            "PastAFloat",
            {{"templates/Broken.json", R"({"components": [{"type": "TemplateProbe", "speed": 1e39}]})"}},
            "templates/Broken.json: /components/0/speed: expected numbers from -1e+06 to 1e+06, got 1e+39"},
        BrokenCase{"ListElementPastTheFileLimit",
                   {{"templates/Broken.json",
                     R"({"components": [{"type": "TemplateProbe", "weights": [1, 2e6]}]})"}},
                   "templates/Broken.json: /components/0/weights/1: expected numbers from -1e+06 to 1e+06"},
        BrokenCase{"PositionPastTheFileLimit",
                   {{"templates/Broken.json", R"({"children": [{"position": [0, 1e12, 0]}]})"}},
                   "templates/Broken.json: /children/0/position: expected numbers from -1e+06 to 1e+06"},
        BrokenCase{"ScaleOutOfItsRange",
                   {{"templates/Broken.json", R"({"scale": [1, 1, 5000]})"}},
                   "templates/Broken.json: /scale: expected numbers from -1000 to 1000, got 5000"},
        BrokenCase{
            "Infinity",
            {{"templates/Broken.json", R"({"components": [{"type": "TemplateProbe", "speed": 1e400}]})"}},
            "templates/Broken.json: /: expected valid JSON, number overflow parsing '1e400' at line 1, "
            "column 57"},
        BrokenCase{
            "ColourAboveOne",
            {{"templates/Broken.json", R"({"components": [{"type": "TemplateProbe", "tint": [2, 0, 0]}]})"}},
            "templates/Broken.json: /components/0/tint: expected a colour"},
        BrokenCase{"MaterialOffsetPastTheFileLimit",
                   {{"materials/Bad.json", R"({"color": [1, 0, 0], "offset": [1e12, 0]})"},
                    {"templates/Broken.json",
                     R"({"components": [{"type": "TemplateProbe", "material": "@materials/Bad"}]})"}},
                   "materials/Bad.json: /offset: expected numbers from -1e+06 to 1e+06"},
        BrokenCase{"SceneNotAnArray",
                   {{"scenes/Level.json", R"({"name": "Good"})"}},
                   "scenes/Level.json: /: expected a scene: an array of trees"},
        BrokenCase{
            "DanglingReferenceInScene",
            {{"scenes/Level.json",
              R"([{"name": "A"}, {"name": "B", "components": [{"type": "TemplateProbe", "target": "#/C"}]}])"}},
            "scenes/Level.json: /1/components/0/target: expected a path to an object of this tree, \"#/C\" "
            "names none"}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// "#/Canvas/MainMenu" has a slash after the hash and starts from the roots of the scene, so it can
// cross into another tree. A plain "#" still means the root of the component's own tree, here
// Screens. The included Car keeps its inner references, and its position is set by the scene
// entry.
TEST_F(TemplateLoaderTest, ScenesLoadThroughTheEngineWithReferencesAcrossTrees) {
    Write("scenes/Game.json", R"([{"name": "Canvas", "children": [{"name": "MainMenu"}]},
        {"name": "Screens", "components": [{"type": "TemplateProbe", "target": "#/Canvas/MainMenu", "pivot": "#"}]},
        {"base": "@templates/Car", "position": [0, 0, 4]}])");
    // Installed before the first LoadScene, so that the engine can turn a scene name into a file
    // of the library.
    eng::InstallSceneLoader(engine);
    engine.LoadScene("Game");
    Frames(1);
    eng::GameObject* screens = scene().Find("Screens");
    ASSERT_NE(screens, nullptr);
    auto* p = screens->GetComponent<TemplateProbe>();
    EXPECT_EQ(p->target.Get(), scene().Find("Canvas/MainMenu"));
    EXPECT_EQ(p->pivot.Get(), &screens->GetTransform());
    eng::GameObject* car = scene().Find("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetTransform().position(), eng::Vec3(0, 0, 4));
    EXPECT_EQ(car->GetComponent<TemplateProbe>()->target.Get(), scene().Find("Car/Base/Chassis"));

    // A scene that is missing leaves the scene empty and says so, and the run stops on it.
    EXPECT_FALSE(engine.QuitRequested());
    // The Game scene is still populated at this point, so a count of zero afterwards means the
    // failed load also cleared the old objects. The check just before makes sure the quit request
    // comes from this failure and not from the earlier load.
    engine.LoadScene("Nowhere");
    Frames(1);
    EXPECT_EQ(scene().ObjectCount(), 0u);
    EXPECT_NE(engine.Failure().find("scenes/Nowhere"), std::string::npos) << engine.Failure();
    EXPECT_TRUE(engine.QuitRequested());
}

// One broken file must not stop the others from loading, and a file without the JSON extension
// must be passed over without an error.
TEST_F(TemplateLoaderTest, LoadAllLoadsEveryFileOnceAndReportsEachBrokenOne) {
    Write("templates/Broken.json", "{");
    Write("materials/Notes.txt", "not an asset");
    std::vector<std::string> errors = library->LoadAll();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // message starts with this text.
    EXPECT_EQ(errors[0].rfind("templates/Broken.json: /: expected valid JSON", 0), 0u) << errors[0];
    EXPECT_EQ(library->LoadedCount(), 4u);  // Body, Glass, Car, Puff
    // Keeping this pointer holds the first material alive, so a reloaded one could not land at the
    // same address and pass the comparison by chance. The second LoadAll must leave loaded assets
    // in place.
    auto before = library->Load("@materials/Body").asset;
    library->LoadAll();
    EXPECT_EQ(library->Load("@materials/Body").asset, before);
}

}  // namespace
