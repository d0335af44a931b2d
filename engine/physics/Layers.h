// The 32 physics layers: a name for each and which pairs of layers collide. An object's layer
// is GameObject::Layer(); a layer mask is a 32-bit set with bit i for layer i.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

class Layers {
public:
    static constexpr int COUNT = 32;
    static constexpr uint32_t EVERYTHING = 0xFFFFFFFFu;
    static constexpr uint32_t NOTHING = 0;

    // Layer 0 is "Default"; the others are unnamed until the game names them.
    static void SetName(int layer, std::string name);
    static const std::string& LayerToName(int layer);  // empty for an unnamed or invalid layer
    static int NameToLayer(std::string_view name);     // -1 when no layer has that name
    // Mask of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);

    // Symmetric; every pair collides until told otherwise.
    static void SetCollision(int a, int b, bool collide);
    static bool Collides(int a, int b);
    // Bit j set when layer `layer` collides with layer j.
    static uint32_t CollisionMask(int layer);

    // Back to the start-up state: only "Default" named, every pair colliding.
    static void Reset();
    // Bumped by every change of the matrix, so worlds can refilter their pairs.
    static uint64_t Version();
};

}  // namespace eng
