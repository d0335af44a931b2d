#pragma once
#include <cstddef>
#include <string>

namespace eng {

// A file read in place: its bytes are the system's mapping of it, so only the pages read are
// resident (a font of a few megabytes of which a game touches a few tables and glyphs). Where
// the system cannot map it, it is read into memory as a whole instead. Move-only.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False, with error set, when the file cannot be opened or read.
    bool Open(const std::string& path, std::string& error);

    const unsigned char* Data() const { return data; }
    size_t Size() const { return size; }

private:
    void Close();

    const unsigned char* data = nullptr;
    size_t size = 0;
    bool mapped = false;  // otherwise data was allocated with new[]
};

}  // namespace eng
