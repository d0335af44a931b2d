/*
 * Checks how materials load from JSON and how mesh renderers share them. The fixture writes two
 * material files and a template naming both, then instantiates the template twice, so tests can
 * compare two renderers built from the same assets. Both start on the same material objects; one
 * test gives a renderer its own copies and checks which side later edits reach. Another looks at
 * mesh sharing, and the last feeds malformed files to the loader and reads its error text.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/AssetFixture.h"

namespace {

struct MaterialTest : test::AssetFixture, ::testing::Test {
    eng::GameObject* a = nullptr;
    eng::GameObject* b = nullptr;
    MaterialTest() {
        // Written before the Instantiate calls, which need the template and, through it, both
        // materials.
        WriteAll(
            {{"materials/Car03Body.json",
              R"({"color": "#3366ff", "texture": {"pattern": "stripes", "colors": [[1, 1, 1], "#000000"], "tiling": [4, 1]}})"},
             {"materials/Glass.json", R"({"color": [0, 0, 0, 0.5]})"},
             {"templates/Part.json", R"({"name": "Part", "components": [{"type": "MeshRenderer",
                      "mesh": {"kind": "cylinder", "radius": 0.4, "height": 0.3, "segments": 12},
                      "sharedMaterials": ["@materials/Car03Body", "@materials/Glass"]}]})"}});
        a = eng::Instantiate("@templates/Part", {0, 0, 0}, eng::Quat(1, 0, 0, 0));
        b = eng::Instantiate("@templates/Part", {1, 0, 0}, eng::Quat(1, 0, 0, 0));
    }
    // Valid only while the template gives each object a MeshRenderer.
    eng::MeshRenderer& A() { return *a->GetComponent<eng::MeshRenderer>(); }
    eng::MeshRenderer& B() { return *b->GetComponent<eng::MeshRenderer>(); }
};

TEST_F(MaterialTest, LoadsColourAndProceduralTexture) {
    eng::Material* m = A().sharedMaterial();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Car03Body");
    EXPECT_EQ(m->color, eng::Color::FromBytes(0x33, 0x66, 0xff));
    EXPECT_TRUE(m->hasMainTexture);
    EXPECT_EQ(m->mainTexture.pattern, eng::TexturePattern::Stripes);
    // The second entry of "colors"; the file writes one as a number array and one as hex, so both
    // notations are read.
    EXPECT_EQ(m->mainTexture.colorB, eng::Color::Black());
    EXPECT_EQ(m->mainTexture.tiling, eng::Vec2(4, 1));
    // Glass has no "texture" key.
    EXPECT_FALSE(A().sharedMaterials[1]->hasMainTexture);
}

TEST_F(MaterialTest, SharedMaterialChangesEveryRendererUntilOneTakesItsOwnCopies) {
    ASSERT_EQ(A().sharedMaterial(), B().sharedMaterial());
    A().sharedMaterial()->color = eng::Color::Red();
    EXPECT_EQ(B().sharedMaterial()->color, eng::Color::Red());

    // This call makes the copies, so order matters: the red set above is already in them, while
    // the yellow set below reaches only the shared material.
    const auto& own = A().materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0]->name, "Car03Body (Instance)");
    EXPECT_EQ(own[1]->name, "Glass (Instance)");
    EXPECT_EQ(own[0]->color, eng::Color::Red());  // a copy of the state at the time
    // The copies replace the shared ones on this renderer only, and are made once.
    EXPECT_EQ(A().sharedMaterials[0], own[0]);
    EXPECT_EQ(A().materials()[0], own[0]);
    EXPECT_EQ(B().sharedMaterial()->name, "Car03Body");

    own[0]->SetTextureOffset("_MainTex", {0.4f, 0});
    B().sharedMaterial()->color = eng::Color::Yellow();
    EXPECT_EQ(A().material()->color, eng::Color::Red());
    EXPECT_EQ(A().material()->GetTextureOffset("_MainTex"), eng::Vec2(0.4f, 0));
    EXPECT_EQ(B().sharedMaterial()->GetTextureOffset("_MainTex"), eng::Vec2(0, 0));
    // Loading the name again gives the edited yellow, not the file's #3366ff.
    EXPECT_EQ(library->Load<eng::Material>("@materials/Car03Body").asset->color, eng::Color::Yellow());

    // The game finds a copy's shared material by cutting the name at the first space.
    const std::string& n = A().material()->name;
    // "Car03Body (Instance)" cuts to "Car03Body"; this works only while the shared name itself has
    // no space.
    EXPECT_EQ(n.substr(0, n.find(' ')), B().sharedMaterial()->name);
}

TEST_F(MaterialTest, RenderersWithTheSameMeshShareOneBuild) {
    // Compares addresses, so two equal but separate builds would fail.
    EXPECT_EQ(&A().Mesh(), &B().Mesh());
    EXPECT_GT(A().Mesh().TriangleCount(), 0u);
    eng::PrimitiveShape box;
    B().SetMesh(box);
    EXPECT_NE(&A().Mesh(), &B().Mesh());
    // Six box faces of two triangles each.
    EXPECT_EQ(B().Mesh().TriangleCount(), 12u);
}

// A wrong key or value anywhere in a material file refuses the file, naming where and what.
TEST_F(MaterialTest, RefusesAFileWithAWrongKeyOrValueSayingWhere) {
    // Each case pairs a file's text with a fragment its error must contain. Paths count from zero:
    // "/texture/colors/1" is the second colour.
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {R"([1, 2])", "expected an object (a material)"},
        {R"({"shine": 1})", "/shine: expected a material key"},
        {R"({"color": "pink-ish"})", "/color: expected"},
        {R"({"offset": [1e9, 0]})", "/offset"},
        {R"({"texture": 3})", "/texture: expected an object (a procedural texture)"},
        {R"({"texture": {"pattern": "zigzag"}})",
         "/texture/pattern: expected checker, stripes, dots or noise"},
        {R"({"texture": {"colors": ["#ffffff"]}})", "/texture/colors: expected two colours"},
        {R"({"texture": {"colors": ["#ffffff", "nope"]}})", "/texture/colors/1: expected"},
        {R"({"texture": {"tiling": "wide"}})", "/texture/tiling: expected"},
        {R"({"texture": {"size": 2}})", "/texture/size: expected a texture key"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name per case, Broken0, Broken1 and so on, keeps each load independent of earlier
        // ones.
        const std::string name = "Broken" + std::to_string(n++);
        Write("materials/" + name + ".json", c.text);
        auto loaded = library->Load<eng::Material>("@materials/" + name);
        EXPECT_FALSE(loaded) << c.text;
        EXPECT_NE(loaded.error.find(c.said), std::string::npos) << c.text << " said: " << loaded.error;
    }
}

}  // namespace
