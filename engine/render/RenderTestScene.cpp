#include "engine/render/RenderTestScene.h"

#include <cmath>
#include <string>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"

namespace eng {

namespace {

glm::mat4 Pose(glm::vec3 position, float yawDegrees, glm::vec3 scale = glm::vec3(1.0f)) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = m * glm::mat4_cast(glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
    return glm::scale(m, scale);
}

// Bright car colours over a calm ground, as the game's look asks.
constexpr glm::vec4 BOX_COLORS[] = {{0.95f, 0.25f, 0.2f, 1}, {0.2f, 0.6f, 0.95f, 1},
                                    {0.98f, 0.8f, 0.15f, 1}, {0.3f, 0.85f, 0.35f, 1},
                                    {0.85f, 0.35f, 0.9f, 1}, {1.0f, 0.55f, 0.15f, 1}};
constexpr int BOX_COUNT = 14;

}  // namespace

void BuildRenderTestScene(Engine& engine, RenderSystem& render) {
    Scene& scene = engine.GetScene();
    GameObject& camObject = scene.CreateObject("Main Camera");
    camObject.SetTag("MainCamera");
    camObject.AddComponent<Camera>();
    camObject.GetTransform().SetPosition({0, 12, -14});
    camObject.GetTransform().LookAt({0, 0, 0});
    GameObject& sunObject = scene.CreateObject("Sun");
    sunObject.AddComponent<Light>();
    sunObject.GetTransform().SetEulerAngles({55, 20, 0});

    GlRenderer& gl = render.Renderer();
    PrimitiveSpec ground;
    ground.kind = PrimitiveKind::Disc;
    ground.radius = 22.0f;
    ground.segments = 48;
    PrimitiveSpec car;
    car.kind = PrimitiveKind::RoundedBox;
    car.size = {1.8f, 0.9f, 3.4f};
    car.radius = 0.2f;
    car.segments = 2;
    PrimitiveSpec bubble;
    bubble.kind = PrimitiveKind::Sphere;
    bubble.radius = 2.2f;
    bubble.segments = 20;
    bubble.rings = 12;
    PrimitiveSpec field;
    field.kind = PrimitiveKind::Box;
    field.size = {200.0f, 1.0f, 200.0f};
    const MeshId groundMesh = gl.PrimitiveMesh(ground), carMesh = gl.PrimitiveMesh(car),
                 bubbleMesh = gl.PrimitiveMesh(bubble), fieldMesh = gl.PrimitiveMesh(field);

    render.AddExtractor([=](Engine& e, RenderFrame& f, GlRenderer&, float) {
        const float t = static_cast<float>(e.clock.time);
        f.items.push_back({fieldMesh, Pose({0, -3.5f, 0}, 0), {0.22f, 0.3f, 0.28f, 1}, {}, 0});
        DrawItem arena{groundMesh, Pose({0, 0, 0}, 0), {0.55f, 0.58f, 0.62f, 1}, {}, 0};
        arena.pattern = {PatternKind::Checker, {0.5f, 0.53f, 0.57f, 1}, 0.25f, {t * 0.1f, 0}};
        f.items.push_back(arena);
        for (int i = 0; i < BOX_COUNT; ++i) {
            const float a = static_cast<float>(i) / BOX_COUNT * 6.2831853f + t * 0.3f;
            const float r = 6.0f + 6.0f * static_cast<float>(i % 3) / 2.0f;
            const glm::vec3 p{std::sin(a) * r, 0.45f, std::cos(a) * r};
            f.items.push_back({carMesh, Pose(p, glm::degrees(a) + 90.0f), BOX_COLORS[i % 6], {}, 0});
            f.shadows.push_back({{p.x, 0, p.z}, 2.0f, 0.45f});
            if (i == 0) {
                f.items.push_back({bubbleMesh, Pose(p, 0), {0.4f, 0.8f, 1.0f, 0.35f}, {}, 0.3f});
                f.labels.push_back({p + glm::vec3(0, 1.8f, 0), "Player 1", 28.0f, {1, 1, 1, 1}});
            }
            Ribbon trail;
            trail.width = 0.35f;
            for (int k = 12; k >= 0; --k) {
                const float b = a - static_cast<float>(k) * 0.05f;
                trail.points.push_back({std::sin(b) * r, 0.0f, std::cos(b) * r});
            }
            f.ribbons.push_back(std::move(trail));
        }
        for (int i = 0; i < 40; ++i) {
            const float a = static_cast<float>(i) * 2.399f;
            const float h = std::fmod(t * 1.5f + static_cast<float>(i) * 0.37f, 4.0f);
            f.particles.push_back({{std::sin(a) * 2.0f, h, std::cos(a) * 2.0f},
                                   0.35f,
                                   {1.0f, 0.85f - 0.15f * h, 0.3f, 1.0f - h / 4.0f},
                                   a * 57.3f,
                                   i % 2 ? ParticleShape::Soft : ParticleShape::Square});
        }
    });

    render.AddPainter([](Engine& e, UiPainter& p, glm::ivec2 vp) {
        const float s = static_cast<float>(vp.y) / 1080.0f;  // reference height 1080
        const float w = static_cast<float>(vp.x);
        PaintTextStyle title;
        title.font = p.Fonts().bold.get();
        title.size = 64 * s;
        p.DrawText("Kills: 3", {40 * s, 30 * s, 600 * s, 80 * s}, title);
        // Main action button with its pressed look every other second.
        const bool pressed = static_cast<int>(e.clock.time) % 2 == 1;
        const PixelRect button{w - 520 * s, 30 * s + (pressed ? 6 * s : 0), 480 * s, 140 * s};
        if (!pressed)
            p.FillRoundedRect({button.x, button.y + 10 * s, button.w, button.h}, 40 * s,
                              {0.1f, 0.35f, 0.1f, 1});
        p.FillRoundedRect(button, 40 * s,
                          pressed ? glm::vec4(0.2f, 0.7f, 0.25f, 1) : glm::vec4(0.3f, 0.85f, 0.35f, 1));
        PaintTextStyle label = title;
        label.align = PaintHAlign::Center;
        label.valign = PaintVAlign::Middle;
        p.DrawText("PLAY", button, label);
        // Slider, toggle, text field with caret, radial fill.
        const float y = static_cast<float>(vp.y) - 200 * s;
        p.FillRoundedRect({40 * s, y, 400 * s, 24 * s}, 12 * s, {0.15f, 0.15f, 0.2f, 0.9f});
        p.DrawImage(WHITE_TEXTURE, {40 * s, y, 400 * s, 24 * s}, {1.0f, 0.75f, 0.1f, 1},
                    {PaintFillMethod::Horizontal, 0.66f, false}, 12 * s);
        p.FillCircle({40 * s + 264 * s, y + 12 * s}, 26 * s, {1, 1, 1, 1});
        p.FillRoundedRect({500 * s, y - 20 * s, 130 * s, 64 * s}, 32 * s, {0.3f, 0.85f, 0.35f, 1});
        p.FillCircle({598 * s, y + 12 * s}, 26 * s, {1, 1, 1, 1});
        const PixelRect fieldBox{700 * s, y - 30 * s, 560 * s, 84 * s};
        p.FillRoundedRect(fieldBox, 16 * s, {1, 1, 1, 0.95f});
        p.StrokeRoundedRect(fieldBox, 16 * s, 4 * s, {0.2f, 0.2f, 0.3f, 1});
        PaintTextStyle body;
        body.size = 44 * s;
        body.color = {0.1f, 0.1f, 0.15f, 1};
        body.outline = 0;
        body.shadowColor.a = 0;
        body.valign = PaintVAlign::Middle;
        const PixelRect textBox{fieldBox.x + 20 * s, fieldBox.y, fieldBox.w - 40 * s, fieldBox.h};
        p.DrawText("Driver", textBox, body);
        const float caretX = textBox.x + p.Fonts().regular->Measure("Driver", body.size).x + 4 * s;
        p.FillRect({caretX, fieldBox.y + 16 * s, 3 * s, fieldBox.h - 32 * s}, {0.1f, 0.1f, 0.15f, 1});
        p.FillCircle({w - 140 * s, y + 12 * s}, 90 * s, {0, 0, 0, 0.4f});
        p.DrawImage(WHITE_TEXTURE, {w - 220 * s, y - 68 * s, 160 * s, 160 * s}, {1.0f, 0.8f, 0.2f, 1},
                    {PaintFillMethod::Radial360, 0.7f, false});
        p.FillTriangle({w * 0.5f - 30 * s, 40 * s}, {w * 0.5f + 30 * s, 40 * s}, {w * 0.5f, 90 * s},
                       {1, 0.3f, 0.3f, 1});
    });
}

}  // namespace eng
