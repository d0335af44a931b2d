/*
 * Keeps one shared table of layer names and a collision matrix with a 32-bit row per layer.
 * Setters ignore invalid layer numbers and lookups answer them with an empty result. Matrix writes
 * and resets advance a counter; renaming a layer does not.
 */
#include "engine/physics/Layers.h"

#include <array>

namespace eng {
namespace {

struct LayerTable {
    std::array<std::string, Layers::COUNT> names;
    std::array<uint32_t, Layers::COUNT> matrix;
    uint64_t version = 1;
    LayerTable() { Clear(); }
    void Clear() {
        names.fill({});
        names[0] = "Default";
        matrix.fill(Layers::EVERYTHING);
        // Counts on instead of restarting, so a reset also shows as a change; a new table starts
        // at 2.
        ++version;
    }
};

LayerTable& Table() {
    static LayerTable table;
    return table;
}

bool Valid(int layer) {
    return layer >= 0 && layer < Layers::COUNT;
}

}  // namespace

void Layers::SetName(int layer, std::string name) {
    if (Valid(layer)) Table().names[static_cast<size_t>(layer)] = std::move(name);
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    return Valid(layer) ? Table().names[static_cast<size_t>(layer)] : none;
}

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    const auto& names = Table().names;
    for (int i = 0; i < COUNT; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

void Layers::SetCollision(int a, int b, bool collide) {
    if (!Valid(a) || !Valid(b)) return;
    // Both rows are written to keep the matrix symmetric: parting 2 and 5 clears bit 5 of row 2
    // and bit 2 of row 5.
    auto& m = Table().matrix;
    if (collide) {
        m[static_cast<size_t>(a)] |= 1u << b;
        m[static_cast<size_t>(b)] |= 1u << a;
    } else {
        m[static_cast<size_t>(a)] &= ~(1u << b);
        m[static_cast<size_t>(b)] &= ~(1u << a);
    }
    // Advances even when the pair already had this setting.
    ++Table().version;
}

bool Layers::Collides(int a, int b) {
    if (!Valid(a) || !Valid(b)) return false;
    return (Table().matrix[static_cast<size_t>(a)] >> b) & 1u;
}

uint32_t Layers::CollisionMask(int layer) {
    return Valid(layer) ? Table().matrix[static_cast<size_t>(layer)] : 0;
}

void Layers::Reset() {
    Table().Clear();
}

uint64_t Layers::Version() {
    return Table().version;
}

}  // namespace eng
