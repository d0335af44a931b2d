/*
 * Writes an image's four-byte pixels to a PNG file, after checking that the buffer holds exactly
 * width times height of them.
 */
#include "engine/render/Image.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace eng {

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        error = "image has no pixels or the wrong number of them";
        return false;
    }
    // Cleared first so that the message cannot carry the reason of some earlier, unrelated
    // failure.
    errno = 0;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

}  // namespace eng
