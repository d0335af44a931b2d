/*
 * Holds the flags a program accepts and the values given for them. Add registers flags, Parse
 * checks the arguments against them and stores each value as text, and the getters turn that text
 * into numbers only when asked. So Parse reports unknown, repeated or incomplete flags, while a
 * malformed or out-of-range number shows up only in the getter that reads it. A numeric getter
 * returns its fallback for an absent flag; for a bad value it fills the error and returns nothing.
 */
#include "engine/core/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace eng {

namespace {

// strtod and strtoll skip leading blanks and take a '+'; a value written that way is refused like
// one with trailing blanks, so that a number has one spelling.
bool PlainStart(const char* s) {
    // This also refuses "inf" and "nan", which strtod would accept; "-inf" gets past here and is
    // stopped by the isfinite test.
    return (*s >= '0' && *s <= '9') || *s == '-' || *s == '.';
}

// 0.0001, 0.1, 86400: short and exact enough for a range in a message.
std::string FormatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// The name includes its dashes, since Parse compares it with the whole argument. An empty
// valueName makes the flag a switch that takes no value.
void CommandLine::Add(std::string name, std::string valueName, std::string help) {
    flags.push_back({std::move(name), std::move(valueName), std::move(help)});
}

// Starts at argv[1], after the program's name. Values from an earlier call are dropped, and
// parsing stops at the first error, leaving the values stored up to then.
bool CommandLine::Parse(int argc, const char* const* argv, std::string& error) {
    values.clear();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        std::string inlineValue;
        bool hasInline = false;
        // Only the first '=' splits: "--out=a=b" gives the flag "--out" and the value "a=b".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        const Flag* flag = nullptr;
        for (auto& f : flags)
            if (f.name == arg) flag = &f;
        if (!flag) {
            error = "unknown flag: " + Printable(arg);
            return false;
        }
        // Tested after any inline value is cut off, so "--seed 1 --seed=2" counts as a repeat.
        if (values.count(arg)) {
            error = "flag given twice: " + arg;
            return false;
        }
        if (flag->value.empty()) {
            if (hasInline) {
                error = arg + " takes no value";
                return false;
            }
            // A switch stores "1", so that Get can tell it from an absent one.
            values[arg] = "1";
            continue;
        }
        if (hasInline) {
            values[arg] = inlineValue;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it starts with, which lets a negative number
            // follow its flag. Advancing i keeps it from being read as a flag itself.
            values[arg] = argv[++i];
        } else {
            error = arg + " needs a value (" + flag->value + ")";
            return false;
        }
    }
    return true;
}

std::string CommandLine::Get(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

std::optional<double> CommandLine::GetNumber(const std::string& name, double fallback,
                                             std::string& error) const {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it on success, so an older error would
    // otherwise count against this value.
    errno = 0;
    double v = std::strtod(s, &end);
    // The end pointer catches text with no number in it and leftovers such as "5x"; errno catches
    // "1e999", which is too large for a double.
    if (!PlainStart(s) || end == s || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        error = name + " expects a number, got '" + Printable(it->second) + "'";
        return std::nullopt;
    }
    return v;
}

std::optional<long long> CommandLine::GetInteger(const std::string& name, long long fallback,
                                                 std::string& error) const {
    // With the type's full range as limits, only a number that overflows can fail the range test.
    return GetInteger(name, fallback, std::numeric_limits<long long>::min(),
                      std::numeric_limits<long long>::max(), error);
}

std::optional<double> CommandLine::GetNumber(const std::string& name, double fallback, double min, double max,
                                             std::string& error) const {
    auto v = GetNumber(name, fallback, error);
    if (v && (*v < min || *v > max)) {
        error = name + " must be between " + FormatNumber(min) + " and " + FormatNumber(max) + ", got '" +
                Printable(Get(name)) + "'";
        return std::nullopt;
    }
    return v;
}

std::optional<long long> CommandLine::GetInteger(const std::string& name, long long fallback, long long min,
                                                 long long max, std::string& error) const {
    auto it = values.find(name);
    // The fallback is returned as it is, without being held to min and max.
    if (it == values.end()) return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // Spelling is judged before range, so "99999999999999999999x" is reported as not a whole
    // number, and without the x as out of range.
    if (!PlainStart(s) || end == s || *end != '\0') {
        error = name + " expects a whole number, got '" + Printable(it->second) + "'";
        return std::nullopt;
    }
    // A number too long for any integer is out of the range as much as one just past its end.
    if (errno == ERANGE || v < min || v > max) {
        error = name + " must be between " + std::to_string(min) + " and " + std::to_string(max) + ", got '" +
                Printable(it->second) + "'";
        return std::nullopt;
    }
    return v;
}

std::optional<unsigned long long> CommandLine::GetUnsigned(const std::string& name,
                                                           unsigned long long fallback,
                                                           std::string& error) const {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoull would take "-1" as 2^64 - 1.
    const bool digitFirst = *s >= '0' && *s <= '9';
    unsigned long long v = std::strtoull(s, &end, 10);
    // Here errno refuses 18446744073709551616, one past the largest value, which strtoull would
    // otherwise cap at the maximum.
    if (!digitFirst || end == s || *end != '\0' || errno != 0) {
        error = name + " expects a whole number from 0 to 18446744073709551615, got '" +
                Printable(it->second) + "'";
        return std::nullopt;
    }
    return v;
}

std::string CommandLine::Printable(const std::string& text) {
    std::string out;
    // The bytes must be unsigned: where char is signed, those from 0x80 up would be negative and
    // pass the test for control characters. As it is, UTF-8 text goes through unchanged.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CommandLine::Usage(const std::string& program) const {
    std::string out = "usage: " + program + " [flags]\n\nflags:\n";
    for (auto& f : flags) {
        std::string left = "  " + f.name + (f.value.empty() ? "" : " " + f.value);
        // Pads short entries so the help texts line up; a longer entry is kept whole and its help
        // follows after one space.
        if (left.size() < 30) left.resize(30, ' ');
        out += left + " " + f.help + "\n";
    }
    return out;
}

}  // namespace eng
