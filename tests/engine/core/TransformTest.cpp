#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {

using eng::Mat4;
using eng::Transform;
using eng::Vec3;
using eng::Vec4;

// The world matrix worked out afresh from the local poses up the chain.
Mat4 Fresh(const Transform& t) {
    const Mat4 local = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1), t.localScale());
    return t.parent() ? Fresh(*t.parent()) * local : local;
}

eng::Quat FreshRotation(const Transform& t) {
    return t.parent() ? FreshRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

// World matrices and rotations are kept between reads: after any change up the chain (counted or
// silent, of a pose or of a parent) a child's world position, its inverse and its rotation are
// those of its poses now.
TEST(Transform, WorldPosesFollowEveryChangeUpTheChain) {
    eng::Engine engine;
    eng::Scene& scene = engine.GetScene();
    Transform& top = scene.CreateObject("Top").GetTransform();
    Transform& middle = scene.CreateObject("Middle", &top).GetTransform();
    Transform& child = scene.CreateObject("Child", &middle).GetTransform();
    Transform& other = scene.CreateObject("Other").GetTransform();
    top.SetPosition({1, 2, 3});
    middle.SetLocalPosition({0, 0, 4});
    child.SetLocalPosition({2, 0, 0});
    other.SetPosition({-5, 0, 0});
    const Vec3 probe(1, 1, 1);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the top moved",
         [&] {
             top.SetPosition({7, 0, -2});
         }},
        {"the middle turned", [&] { middle.SetLocalRotation(eng::Euler(0, 90, 0)); }},
        {"the top scaled",
         [&] {
             top.SetLocalScale({2, 1, 3});
         }},
        {"the middle placed silently",
         [&] {
             middle.SetLocalPoseSilently({0, 1, 0}, eng::Euler(30, 0, 0));
         }},
        {"the top turned", [&] { top.SetLocalRotation(eng::Euler(0, 0, 45)); }},
        {"the child moved to another parent", [&] { child.SetParent(&other, false); }},
        {"the new parent turned silently",
         [&] {
             other.SetLocalPoseSilently({0, 0, 0}, eng::Euler(0, 60, 10));
         }},
        {"the new parent moved",
         [&] {
             other.SetPosition({0, 9, 0});
         }},
        {"the child left its parent", [&] { child.SetParent(nullptr, false); }},
        {"the child joined a parent again", [&] { child.SetParent(&top, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the change, so that what was kept is what a wrong answer would come from.
        (void)child.position();
        (void)child.InverseTransformPoint(probe);
        (void)child.rotation();
        c.change();
        const eng::Quat rotation = child.rotation(), fresh = FreshRotation(child);
        EXPECT_NEAR(glm::abs(glm::dot(rotation, fresh)), 1.0f, 1e-6f);
        ExpectNear(child.position(), Vec3(Fresh(child)[3]));
        ExpectNear(child.InverseTransformPoint(probe), Vec3(glm::inverse(Fresh(child)) * Vec4(probe, 1)));
    }
}
