#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace eng {

// 8-bit RGBA pixels, rows top to bottom.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    glm::u8vec4 At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Writes a PNG; on failure returns false with the reason in `error`.
bool WritePng(const std::string& path, const Bitmap& image, std::string& error);
// Reads a PNG (or any image stb reads) as RGBA; an empty image with the reason on failure.
Bitmap ReadImage(const std::string& path, std::string& error);

}  // namespace eng
