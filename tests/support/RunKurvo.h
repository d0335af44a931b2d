// Runs the kurvo executable as a player would start it, for tests of whole runs.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace test {

// Whether this build (and so the executable it tests) runs under AddressSanitizer, whose shadow
// memory needs far more address space than any limit a test could set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif

struct KurvoRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line as it stands, its standard error into `errFile`.
inline KurvoRun RunShell(const std::string& commandLine, const std::string& errFile) {
    KurvoRun r;
    const std::string command = "{ " + commandLine + "; } 2>" + errFile;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) r.out += buf.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (FILE* f = std::fopen(errFile.c_str(), "rb")) {
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) r.err.append(buf.data(), n);
        std::fclose(f);
    }
    return r;
}

// `args` are appended to the executable's path as they are (quote them yourself).
inline KurvoRun RunKurvo(const std::string& args, const std::string& errFile) {
    return RunShell(std::string(KURVO_EXE) + " " + args, errFile);
}

}  // namespace test
