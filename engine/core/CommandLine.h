// A small command-line parser: declared flags, with or without a value, and a usage text.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class CommandLine {
public:
    struct Flag {
        std::string name;   // "--seed"
        std::string value;  // value placeholder for the usage, empty for a switch
        std::string help;
    };

    void Add(std::string name, std::string valueName, std::string help);
    // False with a message for an unknown flag, a missing value or a repeated flag.
    bool Parse(int argc, const char* const* argv, std::string& error);
    bool Has(const std::string& name) const { return values.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback = {}) const;
    // Numbers are checked: a value that is not wholly a number is an error.
    std::optional<double> GetNumber(const std::string& name, double fallback, std::string& error) const;
    std::optional<long long> GetInteger(const std::string& name, long long fallback,
                                        std::string& error) const;
    // The same within [min, max]: a value outside is an error that names the range, so that a
    // value is never cut down or wrapped into what it is stored in.
    std::optional<double> GetNumber(const std::string& name, double fallback, double min, double max,
                                    std::string& error) const;
    std::optional<long long> GetInteger(const std::string& name, long long fallback, long long min,
                                        long long max, std::string& error) const;
    // A whole number from 0 to 2^64 - 1; a sign is an error.
    std::optional<unsigned long long> GetUnsigned(const std::string& name, unsigned long long fallback,
                                                  std::string& error) const;
    std::string Usage(const std::string& program) const;
    // A value as a message may show it on one line: control characters written as escapes.
    static std::string Printable(const std::string& text);

private:
    std::vector<Flag> flags;
    std::map<std::string, std::string> values;
};

}  // namespace eng
