// A file the headless runner writes as it goes (the trace, the replay): it remembers the first
// write that failed (a full disk, /dev/full), so that the run can end with that instead of
// claiming a record it does not have.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace kurvo {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `what` names the file in messages ("trace", "replay"); false with a message when it
    // cannot be opened for writing.
    bool Open(const std::string& path, std::string what, std::string& error);
    bool IsOpen() const { return out != nullptr; }
    // Each line reaches the file as it is written, for a reader that follows a live run.
    void WriteLinesAtOnce() {
        if (out) std::setvbuf(out, nullptr, _IOLBF, 0);
    }
    void Write(std::string_view text);
    // True once a write has failed; Error() says which file and why.
    bool Failed() const { return failed; }
    const std::string& Error() const { return error; }
    // Writes out what is buffered and closes the file; false when anything written was lost.
    bool Close();

private:
    void Fail(int code);
    std::FILE* out = nullptr;
    std::string path;
    std::string what;
    bool failed = false;
    std::string error;
};

}  // namespace kurvo
