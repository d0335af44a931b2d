// The desktop's fallback faces come from the font folders, read at once on first need.
#include "engine/ui/Font.h"

namespace eng {

void RequestFallbackFace(const FallbackFaceInfo& info,
                         std::function<void(std::unique_ptr<Font> face, const std::string& why)> done) {
    const auto answer = std::move(done);
    std::string error;
    auto face = LoadFirstUsableFont(info.file, error);
    if (!face) {
        answer(nullptr, error + " (install the " + info.package + " package); its " + info.script +
                            " characters show as U+FFFD");
        return;
    }
    answer(std::move(face), "");
}

}  // namespace eng
