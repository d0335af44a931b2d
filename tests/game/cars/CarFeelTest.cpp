// The feel of the shipped cars, pinned by a recorded run: a fixed pointer tape drives the human's
// car through straights and drifts both ways while a rival chases on its own, then both are
// knocked out and thrown. Every 10 frames the run writes each car's body pose and velocity and
// the poses of the parts a player sees move (the drifting base, the leaning chassis, a steered
// front wheel, a spinning rim), and compares them with tests/data/feel/CarFeel.txt.
//
// When the feel is changed on purpose, write the file anew and review its diff:
//   KURVO_UPDATE_FEEL=1 build/debug/kurvo_tests --gtest_filter='CarFeel.*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/cars/KnockoutFixture.h"

namespace {

using namespace kurvo;
using test::KnockoutFixture;

const std::string GOLDEN = std::string(KURVO_TEST_DATA) + "/feel/CarFeel.txt";
const char* const COLUMNS =
    "frame car  px py pz  fx fy fz  ux uy uz  vx vy vz  baseYaw chassisLean wheelSteer  rimX rimY rimZ";

// Distances in units, velocities in units per second, angles in degrees, directions unit vectors.
// Small enough that a one-degree change of a drift wobble shows, large enough for rounding.
constexpr double TOLERANCE = 2e-3;

// The name of value k of a line (after the frame and the car).
std::string ColumnName(size_t k) {
    std::istringstream names(COLUMNS);
    std::string name;
    for (size_t i = 0; i < k + 3 && names >> name;) ++i;
    return name;
}

struct Sample {
    int frame = 0;
    std::string car;
    std::vector<double> values;
};

float Signed(float degrees) {
    return std::fmod(degrees + 540.0f, 360.0f) - 180.0f;
}

Sample Pose(int frame, const std::string& name, const CarMovement& car) {
    const eng::Transform& t = car.GetTransform();
    const eng::Vec3 p = t.position(), f = t.forward(), u = t.up();
    const eng::Vec3 v = KnockoutFixture::Body(car).velocity();
    const eng::Transform& wheel = car.wheels[0]->GetTransform();  // front left: steers
    const eng::Transform& rear = car.wheels[2]->GetTransform();   // rear left: only spins
    const eng::Vec3 rim = rear.GetChild(0)->localRotation() * eng::Vec3(0, 0, 1);
    return {frame,
            name,
            {p.x, p.y, p.z, f.x, f.y, f.z, u.x, u.y, u.z, v.x, v.y, v.z,
             Signed(car.carBase->GetTransform().localEulerAngles().y),
             Signed(car.chassis->GetTransform().localEulerAngles().z), Signed(wheel.localEulerAngles().y),
             rim.x, rim.y, rim.z}};
}

// The pointer over the tape: frames held at a screen x (right half turns right), or released.
struct Stretch {
    int frames;
    bool held;
    float x;
};
constexpr Stretch TAPE[] = {{40, false, 0},  {50, true, 1000}, {30, false, 0},
                            {60, true, 200}, {40, false, 0},   {30, true, 1100}};
constexpr int THROWN_FRAMES = 40;

std::vector<Sample> RecordRun() {
    KnockoutFixture f;
    PlayerCarMovement& human = f.Human(0, {0, 0.75f, 0});
    AICarMovement& rival = f.Rival(3, {-40, 0.55f, 0}, 90);
    f.Frames(1);
    GameController::gameStarted = true;

    std::vector<Sample> samples;
    int frame = 0;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            if (frame % 10 == 0) {
                samples.push_back(Pose(frame, "human", human));
                samples.push_back(Pose(frame, "rival", rival));
            }
            f.Frames(1);
        }
    };
    for (const Stretch& s : TAPE) {
        f.input.SetPointer(s.held, {s.x, 300});
        run(s.frames);
    }
    f.input.SetPointer(false, {0, 300});
    // Knocked out against a wall, as the hazard sensor does it.
    human.PlayerDied();
    KnockoutFixture::Sensor(human).StartRoutine(human.ThrowCarForce());
    rival.EnemyDied();
    KnockoutFixture::Sensor(rival).StartRoutine(rival.ThrowCarForce());
    run(THROWN_FRAMES + 1);
    return samples;
}

std::string Format(const Sample& s) {
    std::ostringstream out;
    out << s.frame << ' ' << s.car;
    char buf[32];
    for (double v : s.values) {
        std::snprintf(buf, sizeof buf, " %.5f", v);
        out << buf;
    }
    return out.str();
}

std::vector<Sample> ReadGolden(std::string& error) {
    std::ifstream in(GOLDEN);
    if (!in) {
        error = "cannot read " + GOLDEN;
        return {};
    }
    std::vector<Sample> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        Sample s;
        row >> s.frame >> s.car;
        for (double v; row >> v;) s.values.push_back(v);
        out.push_back(std::move(s));
    }
    return out;
}

TEST(CarFeel, RecordedRunMatchesTheStoredPoses) {
    const std::vector<Sample> run = RecordRun();
    if (std::getenv("KURVO_UPDATE_FEEL")) {
        std::ofstream out(GOLDEN);
        out << "# Written by CarFeelTest (KURVO_UPDATE_FEEL=1); one line per car every 10 frames.\n";
        out << "# " << COLUMNS << "\n";
        for (const Sample& s : run) out << Format(s) << "\n";
        ASSERT_TRUE(out.good()) << "cannot write " << GOLDEN;
        GTEST_SKIP() << "wrote " << GOLDEN;
    }
    std::string error;
    const std::vector<Sample> golden = ReadGolden(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(golden.size(), run.size()) << "the run's length changed";
    int mismatches = 0;
    for (size_t i = 0; i < run.size() && mismatches < 5; ++i) {
        ASSERT_EQ(golden[i].frame, run[i].frame);
        ASSERT_EQ(golden[i].car, run[i].car);
        ASSERT_EQ(golden[i].values.size(), run[i].values.size()) << "line " << i;
        for (size_t k = 0; k < run[i].values.size(); ++k) {
            if (std::abs(golden[i].values[k] - run[i].values[k]) <= TOLERANCE) continue;
            ADD_FAILURE() << run[i].car << " at frame " << run[i].frame << ", " << ColumnName(k)
                          << ": stored " << golden[i].values[k] << ", now " << run[i].values[k];
            ++mismatches;
            break;
        }
    }
}

}  // namespace
