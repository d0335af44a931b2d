#include "engine/core/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace eng {

void CommandLine::Add(std::string name, std::string valueName, std::string help) {
    flags.push_back({std::move(name), std::move(valueName), std::move(help)});
}

bool CommandLine::Parse(int argc, const char* const* argv, std::string& error) {
    values.clear();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        std::string inlineValue;
        bool hasInline = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        const Flag* flag = nullptr;
        for (auto& f : flags)
            if (f.name == arg) flag = &f;
        if (!flag) {
            error = "unknown flag: " + arg;
            return false;
        }
        if (values.count(arg)) {
            error = "flag given twice: " + arg;
            return false;
        }
        if (flag->value.empty()) {
            if (hasInline) {
                error = arg + " takes no value";
                return false;
            }
            values[arg] = "1";
            continue;
        }
        if (hasInline) {
            values[arg] = inlineValue;
        } else if (i + 1 < argc) {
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
    errno = 0;
    double v = std::strtod(s, &end);
    if (end == s || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        error = name + " expects a number, got '" + it->second + "'";
        return std::nullopt;
    }
    return v;
}

std::optional<long long> CommandLine::GetInteger(const std::string& name, long long fallback,
                                                 std::string& error) const {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (end == s || *end != '\0' || errno != 0) {
        error = name + " expects a whole number, got '" + it->second + "'";
        return std::nullopt;
    }
    return v;
}

std::string CommandLine::Usage(const std::string& program) const {
    std::string out = "usage: " + program + " [flags]\n\nflags:\n";
    for (auto& f : flags) {
        std::string left = "  " + f.name + (f.value.empty() ? "" : " " + f.value);
        if (left.size() < 30) left.resize(30, ' ');
        out += left + " " + f.help + "\n";
    }
    return out;
}

}  // namespace eng
