// A burst of particles that plays when created and then stands finished (sparks, smoke,
// confetti, a poof). Particles are not stored: each one's state is a function of its index and
// the time since Play, so the window renderer samples them and headless runs cost nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

enum class ParticleShape { Sphere, Hemisphere, Cone, Ring };
enum class ParticleColorMode { Random, OverLifetime };

class ParticleEffect : public Component {
    ENG_COMPONENT(ParticleEffect)
public:
    struct Particle {
        bool alive = false;
        Vec3 position{0};
        Vec3 velocity{0};
        Color color;
        float size = 0;
        float spin = 0;   // degrees, for flat pieces such as confetti
        float age01 = 0;  // 0 at birth, 1 at death
    };

    int count = 20;
    float duration = 0;           // emission spread over this many seconds; 0 emits all at once
    float lifetime = 1;           // seconds each particle lives
    float lifetimeSpread = 0.3f;  // fraction of random variation of lifetime and speed
    float speed = 4;
    float gravity = 0;  // units/s² downwards (negative rises, for smoke)
    float drag = 0;     // per second
    float startSize = 0.2f;
    float endSize = 0.05f;
    std::vector<Color> colors{Color::White()};
    ParticleColorMode colorMode = ParticleColorMode::Random;
    bool fadeOut = true;  // alpha falls to 0 over each particle's life
    ParticleShape shape = ParticleShape::Sphere;
    float angle = 25;     // cone: half-angle in degrees around the node's up
    float radius = 0;     // particles start this far from the centre (ring: the ring's radius)
    float spinSpeed = 0;  // degrees per second
    bool playOnCreate = true;
    int seed = 0;  // 0: a seed of its own for each copy

    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const { return playing; }
    // Played and over: every particle has died.
    bool IsFinished() const { return played && !playing; }
    float Elapsed() const { return elapsed; }
    // Particle i (0..count-1) now, in world space.
    Particle Sample(int i) const;
    int AliveCount() const;

    void OnCreate() override;
    void OnFrame() override;

private:
    float Random01(int i, int channel) const;
    float MaxLifetime() const { return lifetime * (1 + lifetimeSpread); }

    bool playing = false;
    bool played = false;
    float elapsed = 0;
    Vec3 origin{0};
    Quat orientation{1, 0, 0, 0};
    uint32_t runSeed = 0;
};

}  // namespace eng
