#include <gtest/gtest.h>

#include <cmath>

#include <glm/ext/matrix_transform.hpp>

#include "engine/render/CameraView.h"
#include "engine/render/ViewVolume.h"

namespace {

// The farthest point of a box that the view can show decides whether a mesh is drawn with fog: too
// near a figure drops the fog from pixels that have some, too far a figure only costs speed.
TEST(ViewVolumeTest, FarthestPointInViewOfABox) {
    // At the origin looking along +z, 90 degrees both ways: at depth d the view spans -d..d.
    eng::CameraView camera;
    camera.fovY = 90.0f;
    camera.nearPlane = 0.3f;
    camera.farPlane = 300.0f;
    const eng::ViewVolume view = eng::ViewVolume::Of(camera.Projection(1.0f) * camera.View());
    const glm::mat4 none{1.0f};
    const glm::mat4 alongZ = glm::rotate(glm::translate(none, {0, 0, 5}), glm::radians(-90.0f), {0, 1, 0});
    const glm::mat4 flattened = glm::scale(glm::translate(none, {0, -2, 0}), {1, 0, 1});
    struct Case {
        const char* what;
        glm::mat4 model;
        eng::Bounds box;
        float farthest;
    } cases[] = {
        {"wholly in view: its far corner", none, {{-1, -1, 9}, {1, 1, 11}}, std::sqrt(123.0f)},
        {"reaching out to the right: cut at the edge", none, {{-1, -1, 9}, {100, 1, 11}}, std::sqrt(243.0f)},
        {"behind the eye", none, {{-1, -1, -11}, {1, 1, -9}}, 0.0f},
        {"around the eye: the far corners of the view",
         none,
         {{-1000, -1000, -1000}, {1000, 1000, 1000}},
         300.0f * std::sqrt(3.0f)},
        {"a floor below the eye, seen from z = 2", none, {{-50, -2, -50}, {50, -2, 50}}, std::sqrt(5004.0f)},
        {"a box squashed flat by its placement",
         flattened,
         {{-50, -1, -50}, {50, 1, 50}},
         std::sqrt(5004.0f)},
        {"placed by turning and moving", alongZ, {{0, -1, -1}, {40, 1, 1}}, std::sqrt(2.0f + 45.0f * 45.0f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(view.FarthestInView(c.model, c.box, camera.position), c.farthest,
                    0.01f + c.farthest * 2e-4f)
            << c.what;
}

}  // namespace
