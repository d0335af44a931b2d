// Arguments as anyone may type them: NUL-separated words from the input, parsed against the
// game's own flags and checked as the game checks them. A parse or a check either fails with a
// message or gives values that read back within their ranges.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Flags.h"
#include "engine/core/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const eng::CommandLine flags = kurvo::MakeFlags();
    std::vector<std::string> words{"kurvo"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    eng::CommandLine cl = flags;
    std::string error;
    if (!cl.Parse(static_cast<int>(words.size()), argv.data(), error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    for (const char* name : {"--frames", "--frame-time", "--seed", "--data-dir", "--window-size"}) {
        std::string numberError;
        auto number = cl.GetNumber(name, 1.0, numberError);
        if (!number && numberError.empty()) std::abort();
        auto integer = cl.GetInteger(name, 1, numberError);
        if (!integer && numberError.empty()) std::abort();
        if (!cl.Has(name) && cl.Get(name, "fallback") != "fallback") std::abort();
    }
    (void)cl.Usage("kurvo");

    if (!kurvo::CheckFlags(cl, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    // What passed the checks is read by the program without further checks: it must fit.
    std::string readError;
    const auto frames = cl.GetInteger("--frames", 600, readError);
    const auto matches = cl.GetInteger("--matches", 1, readError);
    const auto frameTime = cl.GetNumber("--frame-time", 1.0 / 60.0, readError);
    if (!frames || *frames < 0 || *frames > INT_MAX) std::abort();
    if (!matches || *matches < 1 || *matches > INT_MAX) std::abort();
    if (!frameTime || static_cast<float>(*frameTime) <= 0.0f) std::abort();
    if (!cl.GetUnsigned("--seed", 1, readError)) std::abort();
    if (cl.Has("--data-dir") && cl.Get("--data-dir").empty()) std::abort();
    return 0;
}
