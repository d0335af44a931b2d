/*
 * Fills the engine's scene with a fixed set of objects made from ordinary components, so the usual
 * update and extraction paths draw them. Small helpers make materials, shapes and anchored
 * interface nodes, and the Add functions use them to place the camera and sun, the ground, the
 * cars, the confetti and the interface. Once physics steps run, each car's driver sets its body's
 * velocity and heading, and the trail, shield and name go along with the car.
 */
#include "engine/render/RenderTestScene.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng {

namespace {

// Drives its body round a circle about the origin at a steady speed, nose first.
class CircleDriver : public Component {
    ENG_COMPONENT(CircleDriver)
public:
    float speed = 8.0f;
    // The tangent (z, 0, -x) is at right angles to the position seen from above, since x*z - z*x
    // is 0. A body at (0, y, 6) with speed 8 is sent along (8, 0, 0). The vertical speed is passed
    // through, so gravity still acts.
    void OnPhysicsStep() override {
        RigidBody* body = GetComponent<RigidBody>();
        if (!body) return;
        const Vec3 p = body->position();
        const Vec3 tangent = Normalize(Vec3(p.z, 0, -p.x)) * speed;
        body->SetVelocity({tangent.x, body->velocity().y, tangent.z});
        // At the centre there is no tangent, and a direction of zero length gives no heading to
        // turn to, so the body keeps its rotation.
        if (Magnitude(tangent) > 0) body->SetRotation(LookRotation(tangent));
    }
};

std::shared_ptr<Material> MakeMaterial(std::string name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

PrimitiveShape ShapeOf(PrimitiveKind kind) {
    PrimitiveShape s;
    s.kind = kind;
    return s;
}

// Bright car colours over a calm ground, as the game's look asks.
const Color CAR_COLORS[] = {{0.95f, 0.25f, 0.2f}, {0.2f, 0.6f, 0.95f},  {0.98f, 0.8f, 0.15f},
                            {0.3f, 0.85f, 0.35f}, {0.85f, 0.35f, 0.9f}, {1.0f, 0.55f, 0.15f}};
constexpr int CAR_COUNT = 14;

// Puts both anchors and the pivot at one point of the parent, so the rect keeps a fixed size and
// `position` is the offset from that point, with y upwards. Play uses {1, 1} with {-40, -40},
// which sets its top right corner 40 units in from the right and 40 down from the top.
ui::RectTransform& UiNode(GameObject& o, Vec2 anchor, Vec2 position, Vec2 size) {
    auto& rt = o.AddComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

void AddCameraAndSun(Scene& scene) {
    GameObject& camObject = scene.CreateObject("Main Camera");
    camObject.SetTag("MainCamera");
    camObject.AddComponent<Camera>();
    camObject.GetTransform().SetPosition({0, 14, -16});
    camObject.GetTransform().LookAt({0, 0, 0});
    GameObject& sunObject = scene.CreateObject("Sun");
    sunObject.AddComponent<Light>();
    sunObject.GetTransform().SetEulerAngles({55, 20, 0});
}

// The field under everything and the arena disc with its collider.
void AddGround(Scene& scene) {
    GameObject& field = scene.CreateObject("Field");
    field.GetTransform().SetPosition({0, -4, 0});
    PrimitiveShape fieldMesh = ShapeOf(PrimitiveKind::Box);
    fieldMesh.size = {200, 1, 200};
    auto& fieldRenderer = field.AddComponent<MeshRenderer>();
    fieldRenderer.SetMesh(fieldMesh);
    fieldRenderer.sharedMaterials = {MakeMaterial("Field", {0.22f, 0.3f, 0.28f})};

    GameObject& arena = scene.CreateObject("Arena");
    PrimitiveShape disc = ShapeOf(PrimitiveKind::Cylinder);
    disc.radius = disc.radiusTop = 22.0f;
    disc.height = 1.0f;
    disc.segments = 48;
    // Half the disc's height below zero, so its top face lies at y = 0. The cars' boxes are 0.9
    // high and start at y = 0.5, which leaves their undersides 0.05 above it.
    arena.GetTransform().SetPosition({0, -0.5f, 0});
    auto& arenaRenderer = arena.AddComponent<MeshRenderer>();
    arenaRenderer.SetMesh(disc);
    auto arenaMaterial = MakeMaterial("Arena", {1, 1, 1});
    arenaMaterial->hasMainTexture = true;
    arenaMaterial->mainTexture = {
        TexturePattern::Checker, {0.58f, 0.6f, 0.64f}, {0.5f, 0.53f, 0.57f}, {11, 11}};
    arenaRenderer.sharedMaterials = {arenaMaterial};
    auto& arenaCollider = arena.AddComponent<CylinderCollider>();
    // These repeat the radius and height of the disc mesh and have to change with them, or the
    // cars would rest on a shape other than the one seen.
    arenaCollider.radius = 22.0f;
    arenaCollider.height = 1.0f;
}

// The first car's shield bubble and the name over it.
void AddShieldAndName(Scene& scene, GameObject& car) {
    // Bubble and label are children of the car, so they move with it. The label stands outside any
    // canvas, which makes the extractor treat its text as a world label.
    GameObject& bubble = scene.CreateObject("Shield", &car.GetTransform());
    auto& bubbleMesh = bubble.AddComponent<MeshRenderer>();
    PrimitiveShape sphere = ShapeOf(PrimitiveKind::Sphere);
    sphere.radius = 2.2f;
    bubbleMesh.SetMesh(sphere);
    bubbleMesh.sharedMaterials = {MakeMaterial("Shield", {0.4f, 0.8f, 1.0f, 0.35f})};
    GameObject& label = scene.CreateObject("Name", &car.GetTransform());
    label.GetTransform().SetLocalPosition({0, 1.8f, 0});
    auto& name = label.AddComponent<ui::Text>();
    name.SetText("Yellow Menace");
    name.fontSize = 40;
    name.bold = true;
}

// Cars on circles round the centre, each with a body, a driver and a trail.
void AddCars(Scene& scene) {
    auto bodyShape = ShapeOf(PrimitiveKind::RoundedBox);
    bodyShape.size = {1.8f, 0.9f, 3.4f};
    bodyShape.radius = 0.2f;
    bodyShape.segments = 2;
    for (int i = 0; i < CAR_COUNT; ++i) {
        // Angles are spread evenly, and the ring radius goes round 6, 9, 12 with i % 3. Car 4 gets
        // a = 4 / 14 * 2 * PI, about 1.80, and r = 9, so it starts near (8.77, 0.5, -2.00).
        const float a = static_cast<float>(i) / CAR_COUNT * 2 * PI;
        const float r = 6.0f + 6.0f * static_cast<float>(i % 3) / 2.0f;
        GameObject& car = scene.CreateObject("Car" + std::to_string(i));
        car.GetTransform().SetPosition({std::sin(a) * r, 0.5f, std::cos(a) * r});
        auto& mesh = car.AddComponent<MeshRenderer>();
        mesh.SetMesh(bodyShape);
        // The 6 is the number of entries in CAR_COLORS and must follow it; cars 12 and 13 wrap
        // round to the first two colours.
        mesh.sharedMaterials = {MakeMaterial("Car", CAR_COLORS[i % 6])};
        car.AddComponent<BoxCollider>().size = bodyShape.size;
        auto& body = car.AddComponent<RigidBody>();
        body.SetConstraints(RigidBody::FREEZE_ROTATION_X | RigidBody::FREEZE_ROTATION_Z);
        // Speed rises with the ring, 6, 7 and 8 for radii 6, 9 and 12, but the inner cars still
        // come round sooner: about 1, 0.78 and 0.67 radians a second.
        car.AddComponent<CircleDriver>().speed = 6.0f + static_cast<float>(i % 3);
        auto& trail = car.AddComponent<TrailRenderer>();
        trail.time = 1.2f;
        trail.width = 0.35f;
        trail.startColor = {0.1f, 0.1f, 0.12f, 0.7f};
        if (i == 0) AddShieldAndName(scene, car);
    }
}

void AddConfetti(Scene& scene) {
    GameObject& sparks = scene.CreateObject("Confetti");
    sparks.GetTransform().SetPosition({0, 0.5f, 0});
    auto& fx = sparks.AddComponent<ParticleEffect>();
    fx.count = 60;
    fx.duration = 30;
    fx.lifetime = 2.5f;
    fx.speed = 5;
    fx.gravity = 3;
    // A spin other than 0 makes the extractor draw the pieces as squares instead of soft puffs.
    fx.spinSpeed = 180;
    fx.startSize = fx.endSize = 0.3f;
    fx.shape = ParticleShape::Cone;
    fx.colors = {{1, 0.3f, 0.3f}, {1, 0.85f, 0.2f}, {0.3f, 0.7f, 1}};
}

// The interface: a kill counter top left, a main button top right, a radial countdown.
void AddInterface(Scene& scene) {
    GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<ui::Canvas>();
    auto& scaler = canvasObject.AddComponent<ui::CanvasScaler>();
    scaler.matchWidthOrHeight = 1.0f;
    GameObject& kills = scene.CreateObject("Kills", &canvasObject.GetTransform());
    UiNode(kills, {0, 1}, {40, -30}, {600, 100});
    auto& killText = kills.AddComponent<ui::Text>();
    killText.SetText("Kills: 3");
    killText.fontSize = 72;
    killText.bold = true;
    killText.alignment = ui::TextAnchor::UpperLeft;
    GameObject& play = scene.CreateObject("Play", &canvasObject.GetTransform());
    UiNode(play, {1, 1}, {-40, -40}, {480, 140});
    auto& playImage = play.AddComponent<ui::Image>();
    playImage.shape = ui::ImageShape::Rounded;
    playImage.cornerRadius = 40;
    playImage.color = {0.3f, 0.85f, 0.35f};
    play.AddComponent<ui::Button>();
    GameObject& playLabel = scene.CreateObject("Label", &play.GetTransform());
    playLabel.AddComponent<ui::RectTransform>().SetStretch();
    auto& playText = playLabel.AddComponent<ui::Text>();
    playText.SetText("PLAY");
    playText.fontSize = 72;
    playText.bold = true;
    GameObject& timer = scene.CreateObject("Timer", &canvasObject.GetTransform());
    UiNode(timer, {1, 0}, {-60, 60}, {200, 200});
    auto& timerImage = timer.AddComponent<ui::Image>();
    timerImage.shape = ui::ImageShape::Circle;
    timerImage.color = {1.0f, 0.8f, 0.2f};
    timerImage.fillMethod = ui::FillMethod::Radial360;
    timerImage.fillOrigin = 2;
    // Part full, so that the radial fill shows: 0.7 of the circle is 252 degrees, with 108 left
    // open.
    timerImage.SetFillAmount(0.7f);
}

}  // namespace

void BuildRenderTestScene(Engine& engine, RenderSystem& render) {
    (void)render;
    Scene& scene = engine.GetScene();
    AddCameraAndSun(scene);
    AddGround(scene);
    AddCars(scene);
    AddConfetti(scene);
    AddInterface(scene);
}

}  // namespace eng
