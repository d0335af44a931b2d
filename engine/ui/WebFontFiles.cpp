// The page's fallback faces are fetched from beside it (build/web/fonts) on first need; the
// service worker keeps them for the next visit and for offline play.
#include <emscripten/wget.h>

#include <memory>
#include <vector>

#include "engine/ui/Font.h"

namespace eng {

namespace {
struct Request {
    std::string url;
    std::string script;
    std::function<void(std::unique_ptr<Font> face, const std::string& why)> done;
};

void Arrived(unsigned /*handle*/, void* arg, void* data, unsigned size) {
    const std::unique_ptr<Request> r(static_cast<Request*>(arg));
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string error;
    auto face = Font::FromBytes(std::vector<unsigned char>(bytes, bytes + size), r->url, error);
    if (!face) {
        r->done(nullptr, error + "; " + r->script + " characters show as U+FFFD");
        return;
    }
    r->done(std::move(face), "");
}

void Failed(unsigned /*handle*/, void* arg, int status, const char* /*statusText*/) {
    const std::unique_ptr<Request> r(static_cast<Request*>(arg));
    const std::string why = status == 0 ? "no connection" : "HTTP " + std::to_string(status);
    r->done(nullptr, "font " + r->url + " could not be fetched (" + why + "); " + r->script +
                         " characters show as U+FFFD until it can be, on a later visit");
}
}  // namespace

void RequestFallbackFace(const FallbackFaceInfo& info,
                         std::function<void(std::unique_ptr<Font> face, const std::string& why)> done) {
    auto request =
        std::make_unique<Request>(Request{std::string("fonts/") + info.file, info.script, std::move(done)});
    const std::string url = request->url;
    // The callbacks take the request back; data is freed by the runtime after Arrived returns.
    emscripten_async_wget2_data(url.c_str(), "GET", "", request.release(), 1, Arrived, Failed, nullptr);
}

}  // namespace eng
