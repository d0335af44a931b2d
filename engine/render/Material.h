// A material: a shared asset with a name, a main colour and an optional procedural texture with
// an offset. Changing a shared material changes every renderer that still uses it.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace eng {

enum class TexturePattern { Checker, Stripes, Dots, Noise };

// Drawn by the window renderer from these numbers; nothing is stored as pixels.
struct ProceduralTexture {
    TexturePattern pattern = TexturePattern::Checker;
    Color colorA = Color::White();
    Color colorB = Color::Black();
    Vec2 tiling{1, 1};  // repeats across the mesh's texture space
};

class Material : public Asset {
public:
    // The property name of the main texture.
    static constexpr std::string_view MAIN_TEX = "_MainTex";

    std::string name;
    Color color = Color::White();
    bool hasMainTexture = false;
    ProceduralTexture mainTexture;
    Vec2 mainTextureOffset{0, 0};

    // Only the main texture exists; other property names are reported and ignored.
    void SetTextureOffset(std::string_view property, const Vec2& offset);
    Vec2 GetTextureOffset(std::string_view property) const;

    // A copy for one object, named "<name> (Instance)".
    std::shared_ptr<Material> CreateInstance() const;
};

}  // namespace eng
