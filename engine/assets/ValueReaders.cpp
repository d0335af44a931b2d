/*
 * Turns JSON values into typed C++ objects through a table keyed by type. BuiltIns fills the table
 * on first use, RegisterValueReader adds or replaces entries, and FindValueReader hands out a
 * pointer to an entry for the caller to run. An entry receives an untyped slot, so the type used
 * for the lookup must be the type of the object behind that slot. OutOfRange stands apart from the
 * table and checks raw JSON numbers against a range.
 */
#include "engine/assets/ValueReaders.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/Math.h"

namespace eng {
namespace {

using nlohmann::json;

// Elements are written as they are checked, so a failure halfway leaves `out` partly filled. The
// callers therefore parse into a local array with room for `hi` floats and assign their target
// last.
bool Numbers(const json& v, size_t lo, size_t hi, float* out) {
    if (!v.is_array() || v.size() < lo || v.size() > hi) return false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
        // A number can be finite in JSON yet too large for a float: 1e39 becomes infinity here and
        // is refused.
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The two accepted lengths are '#' plus three or four digit pairs, which keeps s[i + 1] inside the
// text and b below 4. Without a fourth pair alpha keeps its 255: "#ff8000" gives 255, 128, 0, 255.
bool HexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    int bytes[4] = {0, 0, 0, 255};
    for (size_t i = 1, b = 0; i < s.size(); i += 2, ++b) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[b] = hi * 16 + lo;
    }
    out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

std::map<std::type_index, ValueReader> BuiltIns() {
    std::map<std::type_index, ValueReader> m;
    // `what` is set only on a mismatch: most values read fine, and the text would be made for nothing.
    auto add = [&m]<class T>(T*, const char* what, auto read) {
        // The null T* given to `add` only names the type and is never read; the cast back to T
        // relies on the slot really holding a T.
        m[typeid(T)] = [what, read](void* slot, const json& v, std::string& expected) {
            if (read(*static_cast<T*>(slot), v)) return true;
            expected = what;
            return false;
        };
    };
    add(static_cast<float*>(nullptr), "a number", [](float& f, const json& v) {
        if (!v.is_number()) return false;
        f = v.get<float>();
        return std::isfinite(f);
    });
    add(static_cast<double*>(nullptr), "a number", [](double& f, const json& v) {
        if (!v.is_number()) return false;
        f = v.get<double>();
        return std::isfinite(f);
    });
    add(static_cast<int*>(nullptr), "an integer", [](int& i, const json& v) {
        // Strict about the JSON form: 3.0 is parsed as a floating-point number and is refused, 3
        // is accepted.
        if (!v.is_number_integer()) return false;
        // Read into a wider type first, so that 3000000000 fails the range test instead of
        // wrapping.
        long long n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) return false;
        i = static_cast<int>(n);
        return true;
    });
    add(static_cast<bool*>(nullptr), "true or false", [](bool& b, const json& v) {
        if (!v.is_boolean()) return false;
        b = v.get<bool>();
        return true;
    });
    add(static_cast<std::string*>(nullptr), "a text", [](std::string& s, const json& v) {
        if (!v.is_string()) return false;
        s = v.get_ref<const std::string&>();
        return true;
    });
    add(static_cast<Vec2*>(nullptr), "[x, y]", [](Vec2& out, const json& v) {
        float f[2];
        if (!Numbers(v, 2, 2, f)) return false;
        out = {f[0], f[1]};
        return true;
    });
    add(static_cast<Vec3*>(nullptr), "[x, y, z]", [](Vec3& out, const json& v) {
        float f[3];
        if (!Numbers(v, 3, 3, f)) return false;
        out = {f[0], f[1], f[2]};
        return true;
    });
    add(static_cast<Vec4*>(nullptr), "[x, y, z, w]", [](Vec4& out, const json& v) {
        float f[4];
        if (!Numbers(v, 4, 4, f)) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    });
    add(static_cast<Quat*>(nullptr), "Euler angles [x, y, z] in degrees", [](Quat& out, const json& v) {
        float f[3];
        if (!Numbers(v, 3, 3, f)) return false;
        out = Euler(f[0], f[1], f[2]);
        return true;
    });
    add(static_cast<Color*>(nullptr),
        "a colour [r, g, b] or [r, g, b, a] from 0 to 1, or \"#rrggbb\" / \"#rrggbbaa\"",
        [](Color& out, const json& v) {
            if (v.is_string()) return HexColor(v.get_ref<const std::string&>(), out);
            // Three numbers overwrite only the first three entries, so alpha stays 1.
            float f[4] = {1, 1, 1, 1};
            if (!Numbers(v, 3, 4, f)) return false;
            for (float c : f)
                if (c < 0 || c > 1) return false;
            out = {f[0], f[1], f[2], f[3]};
            return true;
        });
    return m;
}

std::map<std::type_index, ValueReader>& Readers() {
    // Built on the first call, so a registration that runs during static initialization finds the
    // table ready whatever the order of the source files.
    static std::map<std::type_index, ValueReader> readers = BuiltIns();
    return readers;
}

}  // namespace

// Walks depth first and stops at the first number outside the range; both bounds are allowed
// values. Texts, booleans and null pass, as do empty containers.
std::string OutOfRange(const json& v, Within range) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (d >= range.low && d <= range.high) return {};
        char text[80];
        std::snprintf(text, sizeof text, "expected numbers from %g to %g, got ", range.low, range.high);
        return text + ShownJson(v);
    }
    if (v.is_array() || v.is_object())
        for (const json& e : v)
            if (std::string problem = OutOfRange(e, range); !problem.empty()) return problem;
    return {};
}

void RegisterValueReader(std::type_index type, ValueReader reader) {
    Readers()[type] = std::move(reader);
}

// Map nodes do not move, so the pointer survives later registrations of other types; registering
// the same type again changes the reader behind it.
const ValueReader* FindValueReader(std::type_index type) {
    auto& r = Readers();
    auto it = r.find(type);
    return it == r.end() ? nullptr : &it->second;
}

}  // namespace eng
