#include "app/web/WebPageLife.h"

#include <emscripten.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/WebPage.h"
#include "engine/render/AdOverlay.h"
#include "engine/services/AdsSimulator.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/match/GameController.h"

namespace kurvo {

bool VideoShowing(eng::Engine& engine) {
    const auto* ads = engine.FindSystem<eng::AdsSimulator>();
    return ads && ads->CurrentOverlay().showing;
}

namespace {

constexpr const char* PAUSE_OP = "OnPauseButtonClick";

eng::Engine* pageEngine = nullptr;

// A match is being played: its pause button is there to tap, with no dialog, panel or video over it.
eng::ui::Button* ReachablePauseButton(eng::Engine& engine) {
    if (!GameController::gameStarted || engine.clock.timeScale <= 0 || VideoShowing(engine)) return nullptr;
    const auto* ui = engine.FindSystem<eng::ui::UiSystem>();
    if (!ui) return nullptr;
    eng::ui::Button* pause = nullptr;
    eng::Vec2 middle{0};
    eng::ui::VisitUi(engine, [&](const eng::ui::UiNode& node) {
        if (auto* b = node.object->GetComponent<eng::ui::Button>();
            b && b->IsInteractable() && b->onClick == PAUSE_OP) {
            pause = b;
            middle = node.rect.center();
        }
    });
    if (!pause) return nullptr;
    const eng::ui::Graphic* top = ui->Raycast(engine, middle);
    return top && eng::ui::UiSystem::HandlerOf(*top) == pause ? pause : nullptr;
}

}  // namespace

WebPageLife::WebPageLife(eng::Engine& e) : engine(e) {
    pageEngine = &engine;
    engine.AddSystem(*this);
}

WebPageLife::~WebPageLife() {
    engine.RemoveSystem(*this);
    pageEngine = nullptr;
}

void WebPageLife::OnEndFrame(eng::Engine& e) {
    // A few times a second is soon enough for the screen's dimming, and spares a walk of the
    // interface every frame.
    if (++frames % CHECK_FRAMES != 0) return;
    const bool want = eng::Services::App().ScreenKeptAwake() && (VideoShowing(e) || ReachablePauseButton(e));
    if (want == wakeLock) return;
    wakeLock = want;
    eng::SetPageWakeLock(want);
}

}  // namespace kurvo

extern "C" {

// For the page's tests: every button, switch and field a tap could reach now, in CSS pixels from the top-left
// corner, as a JSON list of {"op", "x", "y", "w", "h"}.
EMSCRIPTEN_KEEPALIVE const char* kurvo_web_buttons() {
    static std::string text;
    nlohmann::json list = nlohmann::json::array();
    if (eng::Engine* engine = kurvo::pageEngine) {
        const auto* ui = engine->FindSystem<eng::ui::UiSystem>();
        const float ratio = std::max(engine->input.pixelsPerPoint, 1e-3f);
        const float height = static_cast<float>(engine->input.screenHeight);
        std::vector<std::pair<eng::ui::Selectable*, eng::ui::ScreenRect>> targets;
        // A video covers the interface: only its own close button takes a tap.
        if (!kurvo::VideoShowing(*engine))
            eng::ui::VisitUi(*engine, [&](const eng::ui::UiNode& node) {
                if (auto* t = node.object->GetComponent<eng::ui::Selectable>(); t && t->IsInteractable())
                    targets.emplace_back(t, node.rect);
            });
        for (const auto& [t, rect] : targets) {
            const eng::ui::Graphic* top = ui ? ui->Raycast(*engine, rect.center()) : nullptr;
            if (!top || eng::ui::UiSystem::HandlerOf(*top) != t) continue;
            const auto* button = dynamic_cast<const eng::ui::Button*>(t);
            list.push_back({{"op", button ? button->onClick : t->Object().Name()},
                            {"x", rect.min.x / ratio},
                            {"y", (height - rect.max().y) / ratio},
                            {"w", rect.size.x / ratio},
                            {"h", rect.size.y / ratio}});
        }
        if (kurvo::VideoShowing(*engine)) {
            const eng::PixelRect close = eng::AdOverlay::CloseButton(
                {static_cast<float>(engine->input.screenWidth), height}, engine->input.safeInsets, ratio);
            list.push_back({{"op", "close the video"},
                            {"x", close.x / ratio},
                            {"y", close.y / ratio},
                            {"w", close.w / ratio},
                            {"h", close.h / ratio}});
        }
    }
    text = list.dump();
    return text.c_str();
}
}
