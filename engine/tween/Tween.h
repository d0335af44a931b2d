// Value animation on scaled game time: move an object's world height to a value over a
// duration, and shake a local position. Frozen at time scale 0.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {

struct TweenId {
    uint64_t id = 0;
    bool operator==(const TweenId&) const = default;
};

class TweenSystem : public EngineSystem {
public:
    TweenSystem();

    // Moves the world y of the object to target on an ease-out curve (fast at first, slowing
    // as it arrives); onComplete runs once when it arrives.
    TweenId MoveY(Transform& t, float target, float duration, std::function<void()> onComplete = {});
    // How a position shakes.
    struct Shake {
        float duration = 0.0f;
        Vec3 strength{1.0f};       // the farthest it moves on each axis
        int vibrato = 10;          // shakes per second
        float randomness = 90.0f;  // degrees of direction change between shakes
        bool snapping = false;     // whole units only
        bool fadeOut = true;       // weaker towards the end
    };
    // Shakes the local position around where it is now and ends exactly there.
    TweenId ShakePosition(Transform& t, const Shake& shake);
    // Stops a tween; with complete it jumps to the end first (a shake back to its start).
    void Kill(TweenId id, bool complete = false);
    void KillAll(const Transform& t, bool complete = false);
    bool IsActive(TweenId id) const;
    size_t ActiveCount() const { return tweens.size(); }

    void Update(float deltaTime);
    void OnAnimate(Engine& engine) override;
    void OnSceneCleared(Engine&) override { tweens.clear(); }

private:
    enum class Kind { MoveY, Shake };
    struct Item {
        uint64_t id = 0;
        Kind kind = Kind::MoveY;
        Ref<Transform> target;
        float duration = 0;
        float elapsed = 0;
        float fromY = 0, toY = 0;
        Vec3 origin{0};
        std::vector<Vec3> points;  // shake offsets; the last one is zero
        bool snapping = false;
        std::function<void()> onComplete;
        bool dead = false;
    };
    void Apply(Item& item, float t);
    std::vector<Item> tweens;
    // Offset lists of finished shakes, emptied, for the next shake: a shake in a match takes
    // nothing from the heap once one as long has run.
    std::vector<std::vector<Vec3>> sparePoints;
    uint64_t nextId = 1;
};

// The engine's tweens (the composition root makes them with the engine).
TweenSystem& Tweens(Engine& engine);

}  // namespace eng
