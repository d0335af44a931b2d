/*
 * Plays a burst of particles without storing them. Play freezes the start position, rotation and
 * hashed seed, OnFrame advances one shared clock, and Sample works out a particle from its index,
 * that clock and the effect's fields. Every random choice comes from Random01, so repeated samples
 * at one moment agree. Play has to run before Sample returns a live particle.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"

namespace eng {

namespace {
// Each step can be undone (xor with a right shift, multiplication by an odd number), so two
// different inputs never give the same result. Zero maps to zero.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
}  // namespace

// The effect's own hash, not the engine's random source: effects must not shift the game's draws.
float ParticleEffect::Random01(int i, int channel) const {
    // Sixteen slots per particle keep channels apart: particle 1 channel 0 hashes 16, past
    // particle 0's last slot 15. Sample uses channels 0 to 4; a new random property needs an
    // unused one below 16.
    uint32_t h = Mix(runSeed ^ Mix(static_cast<uint32_t>(i) * 16u + static_cast<uint32_t>(channel)));
    // The top 24 bits fit a float exactly, so the result reaches 0 but stays below 1.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

// Calling this during a burst restarts it. The transform is captured once, so moving the object
// later does not drag the live particles along.
void ParticleEffect::Play() {
    playing = true;
    played = true;
    elapsed = 0;
    origin = GetTransform().position();
    orientation = GetTransform().rotation();
    runSeed = Mix(static_cast<uint32_t>(seed != 0 ? seed : static_cast<int>(Sequence() + 1)));
}

void ParticleEffect::OnCreate() {
    if (playOnCreate) Play();
}

void ParticleEffect::OnFrame() {
    if (!playing) return;
    elapsed += GetScene().GetEngine().clock.deltaTime;
    // The last birth is at duration and the longest varied life is MaxLifetime: with duration 0,
    // lifetime 1 and spread 0.3 the burst ends at 1.3 seconds.
    if (elapsed >= duration + MaxLifetime()) playing = false;
}

ParticleEffect::Particle ParticleEffect::Sample(int i) const {
    Particle p;
    if (!playing || i < 0 || i >= count) return p;
    // Births are evenly spaced with both ends included: 5 particles over 2 seconds start at 0,
    // 0.5, 1, 1.5 and 2. A single particle starts at 0, which avoids dividing by zero.
    const float birth = count > 1 ? duration * static_cast<float>(i) / static_cast<float>(count - 1) : 0;
    const float vary = 1 + lifetimeSpread * (2 * Random01(i, 0) - 1);
    // The floor keeps the division for age01 below away from zero.
    const float life = std::max(lifetime * vary, 1e-3f);
    const float age = elapsed - birth;
    if (age < 0 || age > life) return p;
    // Direction in the node's space, by shape.
    const float u = Random01(i, 1), v = Random01(i, 2);
    const float around = 2 * PI * u;
    Vec3 dir;
    switch (shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            // Equal slices of height cover equal areas of a sphere, so an even y spreads
            // directions evenly without crowding the poles.
            float y = shape == ParticleShape::Sphere ? 2 * v - 1 : v;
            float r = std::sqrt(std::max(0.0f, 1 - y * y));
            dir = {r * std::cos(around), y, r * std::sin(around)};
            break;
        }
        case ParticleShape::Cone: {
            // The square root offsets the smaller circles near the axis: with angle 25, v = 0.25
            // tilts by 12.5 degrees, not 6.25.
            float tilt = angle * DEG2RAD * std::sqrt(v);
            dir = {std::sin(tilt) * std::cos(around), std::cos(tilt), std::sin(tilt) * std::sin(around)};
            break;
        }
        case ParticleShape::Ring:
            dir = {std::cos(around), 0, std::sin(around)};
            break;
    }
    dir = orientation * dir;
    const Vec3 start = origin + dir * radius;
    // The factor that varied the lifetime also scales the speed, so longer-lived particles start
    // faster.
    const Vec3 v0 = dir * (speed * vary);
    // Linear drag: v(t) = v0 e^(-kt); gravity added without drag, enough for effects.
    const float travel = drag > 0 ? (1 - std::exp(-drag * age)) / drag : age;
    p.alive = true;
    p.age01 = age / life;
    p.position = start + v0 * travel + Vec3(0, -0.5f * gravity * age * age, 0);
    p.velocity = v0 * (drag > 0 ? std::exp(-drag * age) : 1.0f) + Vec3(0, -gravity * age, 0);
    p.size = startSize + (endSize - startSize) * p.age01;
    p.spin = Random01(i, 3) * 360 + spinSpeed * age;
    if (colors.empty()) {
        p.color = Color::White();
    } else if (colorMode == ParticleColorMode::Random || colors.size() == 1) {
        // The min guards against the float product rounding up to colors.size().
        p.color = colors[std::min(colors.size() - 1, static_cast<size_t>(Random01(i, 4) * colors.size()))];
    } else {
        // With three colours, age01 0.75 gives f = 1.5 and blends halfway from colour 1 to colour
        // 2. At age01 1, k is held at the last pair and the blend ends on the final colour.
        float f = p.age01 * static_cast<float>(colors.size() - 1);
        size_t k = std::min(colors.size() - 2, static_cast<size_t>(f));
        p.color = Lerp(colors[k], colors[k + 1], f - static_cast<float>(k));
    }
    if (fadeOut) p.color.a *= 1 - p.age01;
    return p;
}

// Samples every index again on each call, so the cost grows with count.
int ParticleEffect::AliveCount() const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += Sample(i).alive ? 1 : 0;
    return n;
}

ENG_REGISTER_ENUM(ParticleShape, {{"sphere", ParticleShape::Sphere},
                                  {"hemisphere", ParticleShape::Hemisphere},
                                  {"cone", ParticleShape::Cone},
                                  {"ring", ParticleShape::Ring}});
ENG_REGISTER_ENUM(ParticleColorMode,
                  {{"random", ParticleColorMode::Random}, {"overLifetime", ParticleColorMode::OverLifetime}});

ENG_REGISTER_COMPONENT(ParticleEffect, [](TypeBuilder<ParticleEffect>& t) {
    t.Field("count", &ParticleEffect::count, Within{0, 1e4})
        .Field("duration", &ParticleEffect::duration, Within{0, 60})
        .Field("lifetime", &ParticleEffect::lifetime, Within{0, 60})
        .Field("lifetimeSpread", &ParticleEffect::lifetimeSpread, Within{0, 60})
        .Field("speed", &ParticleEffect::speed, Within{0, 1e3})
        .Field("gravity", &ParticleEffect::gravity, Within{-1e3, 1e3})
        .Field("drag", &ParticleEffect::drag, Within{0, 100})
        .Field("startSize", &ParticleEffect::startSize, Within{0, 100})
        .Field("endSize", &ParticleEffect::endSize, Within{0, 100})
        .Field("colors", &ParticleEffect::colors)
        .Field("colorMode", &ParticleEffect::colorMode)
        .Field("fadeOut", &ParticleEffect::fadeOut)
        .Field("shape", &ParticleEffect::shape)
        .Field("angle", &ParticleEffect::angle, Within{0, 180})
        .Field("radius", &ParticleEffect::radius, Within{0, 100})
        .Field("spinSpeed", &ParticleEffect::spinSpeed, Within{-1e4, 1e4})
        .Field("playOnCreate", &ParticleEffect::playOnCreate)
        .Field("seed", &ParticleEffect::seed);
});

}  // namespace eng
