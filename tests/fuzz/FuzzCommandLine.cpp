// Arguments as anyone may type them: NUL-separated words from the input, parsed against a set of
// flags like the game's. A parse either fails with a message or gives values that read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const eng::CommandLine flags = [] {
        eng::CommandLine cl;
        cl.Add("--help", "", "help");
        cl.Add("--headless", "", "headless");
        cl.Add("--frames", "N", "frames");
        cl.Add("--frame-time", "SECONDS", "frame time");
        cl.Add("--seed", "S", "seed");
        cl.Add("--data-dir", "DIR", "data folder");
        cl.Add("--window-size", "WxH", "window size");
        return cl;
    }();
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
    for (auto& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    eng::CommandLine cl = flags;
    std::string error;
    if (!cl.Parse(static_cast<int>(words.size()), argv.data(), error)) {
        if (error.empty()) std::abort();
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
    return 0;
}
