// The car fixture with the match's screens: the panel switcher (its operations recorded from the
// trace), the HUD's kill counter, the debug log, and tagged arena pieces made on the spot.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleEffect.h"
#include "game/cars/BlackBox.h"
#include "game/screens/GameHUDController.h"
#include "game/screens/ScreenController.h"
#include "tests/game/cars/CarFixture.h"

namespace test {

struct KnockoutFixture : CarFixture {
    std::vector<std::string> screenOps;  // "ActivateGameOverPanel on"
    std::vector<std::string> logLines;
    int traceSink = 0;
    int logRecorder = 0;

    KnockoutFixture() {
        scene().CreateObject("Screens").AddComponent<kurvo::ScreenController>();
        scene().CreateObject("HUD").AddComponent<kurvo::GameHUDController>();
        traceSink = eng::Trace::AddSink([this](const nlohmann::json& e) {
            if (e.value("kind", "") == "screen")
                screenOps.push_back(e.value("op", "") + (e.value("flag", false) ? " on" : " off"));
        });
        logRecorder = eng::Log::AddRecorder([this](const std::string& line) { logLines.push_back(line); });
    }
    ~KnockoutFixture() {
        eng::Trace::RemoveSink(traceSink);
        eng::Log::RemoveRecorder(logRecorder);
    }

    // A static box tagged `tag`, solid or a trigger on the given layer.
    eng::GameObject& Piece(const char* tag, eng::Vec3 at, eng::Vec3 size, bool trigger = false,
                           int layer = 0) {
        eng::GameObject& o = scene().CreateObject(tag);
        o.SetTag(tag);
        o.SetLayer(layer);
        o.GetTransform().SetPosition(at);
        auto& box = o.AddComponent<eng::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return o;
    }
    static kurvo::BlackBox& Sensor(const eng::Component& car) {
        return *car.Object().GetComponentInChildren<kurvo::BlackBox>();
    }
    static eng::RigidBody& Body(const eng::Component& car) { return *car.GetComponent<eng::RigidBody>(); }
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }
    // Objects of that name anywhere in the scene that are not on their way out, in creation order.
    std::vector<eng::GameObject*> Named(const std::string& name) {
        std::vector<eng::GameObject*> out;
        for (eng::GameObject* root : scene().Roots()) Collect(root->GetTransform(), name, out);
        return out;
    }

    // Objects of that name switched on (the match keeps its pick-ups hidden until they appear).
    std::vector<eng::GameObject*> Shown(const std::string& name) {
        std::vector<eng::GameObject*> out = Named(name);
        std::erase_if(out, [](const eng::GameObject* o) { return !o->activeInHierarchy(); });
        return out;
    }

    // Effects of that name on show now: switched on, with particles in flight. (The match keeps
    // hidden copies of every car's effects, so an object of that name is not yet an explosion.)
    std::vector<eng::GameObject*> Playing(const std::string& name) {
        std::vector<eng::GameObject*> out;
        for (eng::GameObject* o : Named(name)) {
            std::vector<eng::ParticleEffect*> fx;
            o->GetComponentsInChildren(fx);
            if (std::any_of(fx.begin(), fx.end(),
                            [](const eng::ParticleEffect* p) { return p->IsPlaying(); }))
                out.push_back(o);
        }
        return out;
    }
    // Whether one of them plays within `reach` of `spot` (on the ground plane).
    bool PlayingNear(const std::string& name, eng::Vec3 spot, float reach = 1.5f) {
        for (eng::GameObject* o : Playing(name)) {
            eng::Vec3 d = o->GetTransform().position() - spot;
            if (d.x * d.x + d.z * d.z <= reach * reach) return true;
        }
        return false;
    }

private:
    static void Collect(eng::Transform& t, const std::string& name, std::vector<eng::GameObject*>& out) {
        if (t.Object().Name() == name && !t.Object().IsDestroyed()) out.push_back(&t.Object());
        for (eng::Transform* child : t.Children()) Collect(*child, name, out);
    }
};

}  // namespace test
