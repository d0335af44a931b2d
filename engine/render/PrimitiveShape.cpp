/*
 * Turns a kind name and JSON parameters into a checked PrimitiveShape, then into a mesh or a cache
 * key. One table holds each kind's name, accepted keys and defaults. ParsePrimitive looks the kind
 * up there, refuses unknown keys, copies the defaults and lets a Reader overwrite and range-check
 * them, stopping at the first error. BuildMesh and PrimitiveKey then switch on the kind and use
 * only the fields that belong to it, so a new kind or parameter has to be added to the table, the
 * reading, the building and the key alike.
 */
#include "engine/render/PrimitiveShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/render/ProceduralMesh.h"

namespace eng {

namespace {

// Anything larger is surely a typo in a template, not a scene of metres.
constexpr float MAX_EXTENT = 10000.0f;
// These caps bound how many facets a parsed shape can ask for. They apply while parsing; BuildMesh
// passes on whatever counts it is given.
constexpr int MAX_SEGMENTS = 256;
constexpr int MAX_RINGS = 128;
constexpr int MAX_BEVEL_SEGMENTS = 16;

// One row of the kind table. The views point at string literals, so they stay valid for the whole
// run.
struct KindInfo {
    PrimitiveKind kind;
    std::string_view name;
    std::vector<std::string_view> keys;
    PrimitiveShape defaults;
};

// Built on first use and then shared. Rows must stand in the order of the PrimitiveKind
// enumerators, because Info uses the enum value as the index.
const std::array<KindInfo, 7>& Kinds() {
    static const std::array<KindInfo, 7> kinds = [] {
        PrimitiveShape box;
        PrimitiveShape rounded;
        rounded.kind = PrimitiveKind::RoundedBox;
        rounded.radius = 0.1f;
        rounded.segments = 2;
        PrimitiveShape cylinder;
        cylinder.kind = PrimitiveKind::Cylinder;
        PrimitiveShape wedge;
        wedge.kind = PrimitiveKind::Wedge;
        PrimitiveShape sphere;
        sphere.kind = PrimitiveKind::Sphere;
        sphere.segments = 12;
        sphere.rings = 6;
        PrimitiveShape disc;
        disc.kind = PrimitiveKind::Disc;
        disc.segments = 24;
        PrimitiveShape ring;
        ring.kind = PrimitiveKind::Ring;
        // 0.4 is 0.8 of the default radius 0.5, the same proportion ReadParameters applies when
        // only the radius is given.
        ring.innerRadius = 0.4f;
        ring.height = 0.0f;
        ring.segments = 24;
        return std::array<KindInfo, 7>{{
            {PrimitiveKind::Box, "box", {"size"}, box},
            {PrimitiveKind::RoundedBox, "roundedBox", {"size", "radius", "segments"}, rounded},
            {PrimitiveKind::Cylinder, "cylinder", {"radius", "radiusTop", "height", "segments"}, cylinder},
            {PrimitiveKind::Wedge, "wedge", {"size"}, wedge},
            {PrimitiveKind::Sphere, "sphere", {"radius", "segments", "rings"}, sphere},
            {PrimitiveKind::Disc, "disc", {"radius", "segments"}, disc},
            {PrimitiveKind::Ring, "ring", {"radius", "innerRadius", "height", "segments"}, ring},
        }};
    }();
    return kinds;
}

// Needs a real enumerator: the index is not checked against the table's size.
const KindInfo& Info(PrimitiveKind kind) {
    return Kinds()[static_cast<size_t>(kind)];
}

// Nine significant digits are enough to tell any two different floats apart, which PrimitiveKey
// relies on. The price is that 0.1f prints as 0.100000001.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Reads one parameter, reporting a range error against [lo, hi].
class Reader {
public:
    // Keeps references to the JSON object and the error string, so both must outlive the reader.
    Reader(std::string_view kindName, const nlohmann::json& params, std::string& error)
        : kind(kindName), obj(params), err(error) {}

    // When the key is absent, the value already in `out` is still checked, since the caller may
    // have derived it from another parameter. On a range error `out` keeps the refused value, so
    // the shape must then be dropped.
    bool Float(const char* key, float& out, float lo, float hi, const char* why = nullptr) {
        if (!obj.contains(key)) return Check(key, out, lo, hi, why);
        const auto& v = obj[key];
        if (!v.is_number()) return Fail(key, "expected a number, got " + ShownJson(v));
        out = v.get<float>();
        return Check(key, out, lo, hi, why);
    }

    // An absent key leaves the default unchecked. A number written as 12.0 is refused, because
    // JSON parsing stores it as a float.
    bool Int(const char* key, int& out, int lo, int hi) {
        if (!obj.contains(key)) return true;
        const auto& v = obj[key];
        // Compared as long long before narrowing to int, so 4294967299 is refused instead of being
        // cut down to 3.
        if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
            return Fail(key, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                 ", got " + ShownJson(v));
        out = v.get<int>();
        return true;
    }

    // A single number sets all three extents: 2 means [2, 2, 2].
    bool Size(glm::vec3& out) {
        if (!obj.contains("size")) return true;
        const auto& v = obj["size"];
        const std::string expected = "expected a positive number or [x, y, z] of positive numbers, got ";
        if (v.is_number()) {
            out = glm::vec3(v.get<float>());
        } else if (v.is_array() && v.size() == 3 &&
                   std::all_of(v.begin(), v.end(), [](auto& e) { return e.is_number(); })) {
            out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        } else {
            return Fail("size", expected + ShownJson(v));
        }
        // Tested after conversion to float, so a positive number too small for a float, which
        // becomes 0, is refused. The negated form also catches NaN.
        for (int i = 0; i < 3; ++i)
            if (!(out[i] > 0.0f && out[i] <= MAX_EXTENT)) return Fail("size", expected + ShownJson(v));
        return true;
    }

    // Returns false so that a caller can report and fail in one statement. It overwrites any
    // earlier message, so reading must stop after the first failure.
    bool Fail(const std::string& key, const std::string& what) {
        err = std::string(kind) + " \"" + key + "\": " + what;
        return false;
    }

private:
    // Both limits are inclusive. `why` explains a limit that depends on another parameter, which
    // the bare number would not make clear.
    bool Check(const char* key, float v, float lo, float hi, const char* why) {
        if (std::isfinite(v) && v >= lo && v <= hi) return true;
        std::string what = "expected a number from " + Number(lo) + " to " + Number(hi);
        if (why) what += std::string(" (") + why + ")";
        return Fail(key, what + ", got " + Number(v));
    }

    std::string_view kind;
    const nlohmann::json& obj;
    std::string& err;
};

// Smallest positive value a length may take; zero-size shapes are never intended.
constexpr float MIN_LENGTH = 1e-4f;

// The kind's own parameters over its defaults in `shape`; false with the reason in the reader.
bool ReadParameters(PrimitiveShape& shape, const nlohmann::json& obj, Reader& read) {
    bool ok = true;
    // `shape` must already hold its kind's defaults. The reads are chained with && so that the
    // first failure ends them and its message survives.
    switch (shape.kind) {
        case PrimitiveKind::Box:
        case PrimitiveKind::Wedge:
            ok = read.Size(shape.size);
            break;
        case PrimitiveKind::RoundedBox:
            ok = read.Size(shape.size) && read.Int("segments", shape.segments, 1, MAX_BEVEL_SEGMENTS);
            // Shrinks only the default radius to fit: a box of size 0.1 gets 0.05 instead of an
            // error about a radius nobody wrote. An explicit radius that is too large is still
            // refused below.
            if (!obj.contains("radius"))
                shape.radius =
                    std::min(shape.radius, 0.5f * std::min({shape.size.x, shape.size.y, shape.size.z}));
            // Testing `ok` first keeps a message about the size or segments from being replaced by
            // one about the radius.
            ok = ok && read.Float("radius", shape.radius, 0.0f,
                                  0.5f * std::min({shape.size.x, shape.size.y, shape.size.z}),
                                  "half the smallest size");
            break;
        case PrimitiveKind::Cylinder:
            // A radius alone means straight sides: radius 2 gives radiusTop 2, not the default
            // 0.5. The copy is made before any check, but radius is read first, so a bad value is
            // reported under the key that was written. An explicit radiusTop of 0 makes a cone.
            if (!obj.contains("radiusTop") && obj.contains("radius") && obj["radius"].is_number())
                shape.radiusTop = obj["radius"].get<float>();
            ok = read.Float("radius", shape.radius, MIN_LENGTH, MAX_EXTENT) &&
                 read.Float("radiusTop", shape.radiusTop, 0.0f, MAX_EXTENT) &&
                 read.Float("height", shape.height, MIN_LENGTH, MAX_EXTENT) &&
                 read.Int("segments", shape.segments, 3, MAX_SEGMENTS);
            break;
        case PrimitiveKind::Sphere:
            ok = read.Float("radius", shape.radius, MIN_LENGTH, MAX_EXTENT) &&
                 read.Int("segments", shape.segments, 3, MAX_SEGMENTS) &&
                 read.Int("rings", shape.rings, 2, MAX_RINGS);
            break;
        case PrimitiveKind::Disc:
            ok = read.Float("radius", shape.radius, MIN_LENGTH, MAX_EXTENT) &&
                 read.Int("segments", shape.segments, 3, MAX_SEGMENTS);
            break;
        case PrimitiveKind::Ring:
            // Keeps the band in proportion when only the radius is given: radius 2 gives
            // innerRadius 1.6.
            if (!obj.contains("innerRadius") && obj.contains("radius") && obj["radius"].is_number())
                shape.innerRadius = 0.8f * obj["radius"].get<float>();
            // The radius must be read before innerRadius, whose upper limit is computed from it
            // and lies just under it, so the band never closes up. Height may be 0, which means a
            // flat ring.
            ok = read.Float("radius", shape.radius, MIN_LENGTH, MAX_EXTENT) &&
                 read.Float("innerRadius", shape.innerRadius, 0.0f, shape.radius * (1.0f - MIN_LENGTH),
                            "less than \"radius\"") &&
                 read.Float("height", shape.height, 0.0f, MAX_EXTENT) &&
                 read.Int("segments", shape.segments, 3, MAX_SEGMENTS);
            break;
    }
    return ok;
}

// Every key is one of the kind's, or the key that named the kind in the caller's own object.
bool OnlyKnownKeys(const KindInfo& info, const nlohmann::json& obj, std::string_view ownKey, Reader& read) {
    // Catches a misspelt key, which would otherwise quietly leave the default in place. `ownKey`
    // is let through but not listed among the expected names.
    for (const auto& [key, value] : obj.items()) {
        if (std::find(info.keys.begin(), info.keys.end(), key) != info.keys.end()) continue;
        if (!ownKey.empty() && key == ownKey) continue;
        std::string known;
        for (std::string_view k : info.keys) known += (known.empty() ? "" : ", ") + std::string(k);
        return read.Fail(key, "unknown parameter, expected one of: " + known);
    }
    return true;
}

}  // namespace

std::string_view PrimitiveKindName(PrimitiveKind kind) {
    return Info(kind).name;
}

// The match is exact and case-sensitive: "box" is found, "Box" is not.
std::optional<PrimitiveKind> PrimitiveKindFromName(std::string_view name) {
    for (const KindInfo& k : Kinds())
        if (k.name == name) return k.kind;
    return std::nullopt;
}

// `error` is written only on failure, so the caller should judge by the returned optional and not
// by the text.
std::optional<PrimitiveShape> ParsePrimitive(std::string_view kindName, const nlohmann::json& params,
                                             std::string& error, std::string_view ownKey) {
    const auto kind = PrimitiveKindFromName(kindName);
    if (!kind) {
        error = "unknown primitive " + ShownJson(std::string(kindName)) + ", expected one of:";
        for (const KindInfo& k : Kinds()) error += " " + std::string(k.name);
        return std::nullopt;
    }
    const KindInfo& info = Info(*kind);
    // Null parameters mean all defaults. The empty object is static because `obj` is a reference
    // and needs something that outlives this statement.
    static const nlohmann::json EMPTY = nlohmann::json::object();
    const nlohmann::json& obj = params.is_null() ? EMPTY : params;
    Reader read(info.name, obj, error);
    if (!obj.is_object()) {
        error = std::string(info.name) + ": parameters must be an object, got " + ShownJson(obj);
        return std::nullopt;
    }
    // Runs before any value is read, so an unknown key is reported ahead of a bad value.
    if (!OnlyKnownKeys(info, obj, ownKey, read)) return std::nullopt;
    PrimitiveShape shape = info.defaults;
    if (!ReadParameters(shape, obj, read)) return std::nullopt;
    return shape;
}

// Does no range checks of its own; a shape filled in by hand must already respect the limits that
// ParsePrimitive enforces.
MeshData BuildMesh(const PrimitiveShape& s) {
    switch (s.kind) {
        case PrimitiveKind::Box:
            return BuildBox(s.size);
        case PrimitiveKind::RoundedBox:
            return BuildRoundedBox(s.size, s.radius, s.segments);
        case PrimitiveKind::Cylinder:
            return BuildCylinder(s.radius, s.radiusTop, s.height, s.segments);
        case PrimitiveKind::Wedge:
            return BuildWedge(s.size);
        case PrimitiveKind::Sphere:
            return BuildSphere(s.radius, s.segments, s.rings);
        case PrimitiveKind::Disc:
            return BuildDisc(s.radius, s.segments);
        case PrimitiveKind::Ring:
            return BuildRing(s.radius, s.innerRadius, s.height, s.segments);
    }
    // Reached only with a value outside the enum, and gives an empty mesh.
    return {};
}

// Passes no `ownKey`, so here a "kind" entry inside the parameters is refused as unknown.
std::optional<MeshData> BuildPrimitive(std::string_view kind, const nlohmann::json& params,
                                       std::string& error) {
    auto shape = ParsePrimitive(kind, params, error);
    if (!shape) return std::nullopt;
    return BuildMesh(*shape);
}

// The kind's name followed by its own fields in a fixed order: a default box gives "box:1:1:1".
// Leaving out the fields a kind ignores lets shapes that differ only in those share one key. A
// parameter that changes the mesh must be added here, or different meshes would share a key.
std::string PrimitiveKey(const PrimitiveShape& s) {
    std::string key(PrimitiveKindName(s.kind));
    auto add = [&](float v) { key += ":" + Number(v); };
    switch (s.kind) {
        case PrimitiveKind::Box:
        // Box and wedge list the same fields; the name at the front keeps their keys apart.
        case PrimitiveKind::Wedge:
            add(s.size.x);
            add(s.size.y);
            add(s.size.z);
            break;
        case PrimitiveKind::RoundedBox:
            add(s.size.x);
            add(s.size.y);
            add(s.size.z);
            add(s.radius);
            // The cast is exact for counts this small, so 2 is written as plain "2".
            add(static_cast<float>(s.segments));
            break;
        case PrimitiveKind::Cylinder:
            add(s.radius);
            add(s.radiusTop);
            add(s.height);
            add(static_cast<float>(s.segments));
            break;
        case PrimitiveKind::Sphere:
            add(s.radius);
            add(static_cast<float>(s.segments));
            add(static_cast<float>(s.rings));
            break;
        case PrimitiveKind::Disc:
            add(s.radius);
            add(static_cast<float>(s.segments));
            break;
        case PrimitiveKind::Ring:
            add(s.radius);
            add(s.innerRadius);
            add(s.height);
            add(static_cast<float>(s.segments));
            break;
    }
    return key;
}

}  // namespace eng
