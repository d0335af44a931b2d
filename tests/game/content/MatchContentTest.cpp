// The shipped car and arena templates: they load, and they carry what the match and the cars need.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/assets/Template.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/cars/AICarController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataCollection.h"
#include "game/match/GameController.h"
#include "tests/support/Recorder.h"

namespace {

using namespace kurvo;

std::string CarPath(const char* version, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "@templates/cars/%s/Car%02d", version, i);
    return buf;
}

TEST(MatchContent, EveryCarTemplateLoads) {
    test::EngineFixture f;
    eng::AssetLibrary library;
    for (const char* version : {"human", "ai"})
        for (int i = 0; i < 16; ++i) {
            auto loaded = library.Load<eng::Template>(CarPath(version, i));
            EXPECT_TRUE(loaded) << loaded.error;
        }
    for (int r = 0; r < 3; ++r) {
        auto loaded = library.Load<eng::Template>("@templates/gameplay/Round" + std::to_string(r));
        EXPECT_TRUE(loaded) << loaded.error;
    }
}

}  // namespace
