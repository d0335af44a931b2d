/*
 * Moves RGBA bitmaps to and from image files through stb, reporting failures as text instead of
 * throwing them.
 */
#include "engine/render/Bitmap.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "engine/core/FileCheck.h"

namespace eng {

bool WritePng(const std::string& path, const Bitmap& image, std::string& error) {
    // stb gets only a pointer and reads width * height * 4 bytes from it, so a shorter buffer
    // would be overrun: 2 x 2 pixels need exactly 16.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        error = "image has no pixels or the wrong number of them";
        return false;
    }
    if (std::string refused = NotAFile(path, FileUse::Output); !refused.empty()) {
        error = "cannot write " + path + ": " + refused;
        return false;
    }
    // Cleared so that an error left by an earlier call is not reported as the reason for this one.
    errno = 0;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

Bitmap ReadImage(const std::string& path, std::string& error) {
    Bitmap img;
    int channels = 0;
    // The last argument forces four channels; `channels` receives the file's own count, which is
    // not used.
    unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &channels, 4);
    if (!data) {
        error = "cannot read image " + path + ": " + stbi_failure_reason();
        img.width = img.height = 0;
        return img;
    }
    img.rgba.assign(data, data + static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace eng
