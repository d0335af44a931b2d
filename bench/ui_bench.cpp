// Per-frame cost of the interface: the draw-order walk the renderer makes every frame, and the
// hit test a press makes (and that runs every frame while a widget is held).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

// Eight screens of 24 buttons (an image, a button, a label each), one screen shown: about the
// game's interface, where only the shown screens are walked.
struct Screens {
    eng::Engine engine;
    eng::ui::UiSystem ui;
    Screens() {
        engine.AddSystem(ui);
        eng::GameObject& root = engine.GetScene().CreateObject("Canvas");
        root.AddComponent<eng::ui::Canvas>();
        root.AddComponent<eng::ui::CanvasScaler>().matchWidthOrHeight = 1;
        for (int s = 0; s < 8; ++s) {
            eng::GameObject& screen =
                engine.GetScene().CreateObject("Screen" + std::to_string(s), &root.GetTransform());
            screen.AddComponent<eng::ui::RectTransform>().SetStretch();
            for (int b = 0; b < 24; ++b) {
                eng::GameObject& button =
                    engine.GetScene().CreateObject("B" + std::to_string(b), &screen.GetTransform());
                auto& r = button.AddComponent<eng::ui::RectTransform>();
                const int column = b % 6, row = b / 6;  // six buttons a row, four rows
                r.anchorMin = r.anchorMax =
                    eng::Vec2((static_cast<float>(column) + 0.5f) / 6, (static_cast<float>(row) + 0.5f) / 4);
                r.sizeDelta = eng::Vec2(250, 140);
                button.AddComponent<eng::ui::Image>();
                button.AddComponent<eng::ui::Button>();
                eng::GameObject& label = engine.GetScene().CreateObject("Label", &button.GetTransform());
                label.AddComponent<eng::ui::RectTransform>().SetStretch();
                label.AddComponent<eng::ui::Text>().SetText("Button");
            }
            screen.SetActive(s == 0);
        }
    }
    ~Screens() { engine.RemoveSystem(ui); }
};

void BM_DrawOrderWalk(benchmark::State& state) {
    Screens s;
    for (auto _ : state) {
        int nodes = 0;
        eng::ui::VisitUi(s.engine, [&](const eng::ui::UiNode& n) { nodes += n.rect.size.x > 0; });
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_DrawOrderWalk)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    Screens s;
    float x = 0;
    for (auto _ : state) {
        x = x > 1280 ? 0 : x + 37;
        benchmark::DoNotOptimize(s.ui.Raycast(s.engine, eng::Vec2(x, 360)));
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
