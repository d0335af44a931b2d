// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kurvo-test-XXXXXX").string();
        // mkdtemp fills in the X's in place and creates the folder, so parallel runs get different
        // ones; on failure it returns null and `root` stays empty.
        if (char* made = mkdtemp(pattern.data())) root = made;
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    // A copy would remove the same folder a second time, while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return root; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }

private:
    std::filesystem::path root;
};

// A file that can't be opened reads as an empty string, the same as an empty file.
inline std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content; the parent folder must already exist.
inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace test
