/*
 * Runs height moves and shakes from one list of items that each frame's Update advances. MoveY and
 * ShakePosition add an item with its start state, Apply writes the position for a progress from 0
 * to 1, and Update or Kill marks the item dead. Dead items stay in the list until the end of the
 * next Update, so lookups have to skip them.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace eng {

namespace {

float EaseOut(float t) {
    t = Clamp01(t);
    // Halfway through the time, 1 - 0.5 * 0.5 gives 0.75 of the distance.
    return 1 - (1 - t) * (1 - t);
}

}  // namespace

TweenSystem& Tweens(Engine& engine) {
    return engine.GetOrAddSystem<TweenSystem>();
}

TweenSystem::TweenSystem() {
    tweens.reserve(64);
    sparePoints.reserve(16);
}

TweenId TweenSystem::MoveY(Transform& t, float target, float duration, std::function<void()> onComplete) {
    Item item;
    item.id = nextId++;
    item.kind = Kind::MoveY;
    item.target = Ref<Transform>(t);
    item.duration = std::max(duration, 0.0f);
    item.fromY = t.position().y;
    item.toY = target;
    item.onComplete = std::move(onComplete);
    tweens.push_back(std::move(item));
    return {tweens.back().id};
}

TweenId TweenSystem::ShakePosition(Transform& t, const Shake& shake) {
    // The names bind by position, so they must match the order and number of the fields in Shake.
    const auto& [duration, strength, vibrato, randomness, snapping, fadeOut] = shake;
    Random& rng = Engine::Current().random;
    Item item;
    item.id = nextId++;
    item.kind = Kind::Shake;
    item.target = Ref<Transform>(t);
    item.duration = std::max(duration, 0.0f);
    item.origin = t.localPosition();
    item.snapping = snapping;
    if (!sparePoints.empty()) {
        item.points = std::move(sparePoints.back());
        sparePoints.pop_back();
    }
    // A vibrato of 10 over 0.5 seconds gives 5 points: four random ones, faded by 1, 0.8, 0.6 and
    // 0.4, and the closing zero. The minimum of 2 keeps one real offset in a very short shake.
    int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
    float angle = rng.Range(0.0f, 360.0f);
    for (int i = 0; i < count - 1; ++i) {
        float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
        // Each point lies roughly opposite the last one, turned by up to randomness degrees either
        // way; the elevation varies by half as much.
        angle += 180.0f + rng.Range(-randomness, randomness);
        float elevation = rng.Range(-randomness, randomness) * 0.5f;
        Vec3 dir(std::cos(angle * DEG2RAD) * std::cos(elevation * DEG2RAD), std::sin(elevation * DEG2RAD),
                 std::sin(angle * DEG2RAD) * std::cos(elevation * DEG2RAD));
        item.points.push_back(dir * strength * fade);
    }
    item.points.push_back(Vec3(0));
    tweens.push_back(std::move(item));
    return {tweens.back().id};
}

void TweenSystem::Apply(Item& item, float t) {
    Transform* tr = item.target.Get();
    if (!tr) return;
    if (item.kind == Kind::MoveY) {
        // The current position is read again each time, so x and z changes made elsewhere during
        // the move survive.
        Vec3 p = tr->position();
        p.y = t >= 1.0f ? item.toY : item.fromY + (item.toY - item.fromY) * EaseOut(t);
        tr->SetPosition(p);
        return;
    }
    if (t >= 1.0f) {
        tr->SetLocalPosition(item.origin);
        return;
    }
    // Piecewise linear path from the origin through the shake points.
    float scaled = t * static_cast<float>(item.points.size());
    // With 5 points, t = 0.5 gives scaled = 2.5: segment 2, halfway from points[1] to points[2].
    // The min guards the index should rounding bring scaled up to the point count.
    size_t seg = std::min(static_cast<size_t>(scaled), item.points.size() - 1);
    float local = scaled - static_cast<float>(seg);
    Vec3 from = seg == 0 ? Vec3(0) : item.points[seg - 1];
    Vec3 off = from + (item.points[seg] - from) * local;
    if (item.snapping) off = glm::round(off);
    tr->SetLocalPosition(item.origin + off);
}

void TweenSystem::Update(float deltaTime) {
    // Index loop: completion callbacks may start new tweens.
    for (size_t i = 0; i < tweens.size(); ++i) {
        if (tweens[i].dead) continue;
        if (!tweens[i].target) {
            tweens[i].dead = true;
            continue;
        }
        tweens[i].elapsed += deltaTime;
        float t = tweens[i].duration <= 0 ? 1.0f : tweens[i].elapsed / tweens[i].duration;
        Apply(tweens[i], t);
        if (t >= 1.0f) {
            tweens[i].dead = true;
            if (tweens[i].onComplete) {
                // The callback is moved out before it runs, since a tween it starts may reallocate
                // the list and move this item. The item is already dead, so a Kill of the same id
                // from inside does not complete it twice.
                auto cb = std::move(tweens[i].onComplete);
                cb();
            }
        }
    }
    // Sweeping waits until the loop is over, so that indexes stay valid during callbacks. Point
    // lists are kept only up to the reserved capacity, so sparePoints itself does not grow.
    for (Item& it : tweens)
        if (it.dead && it.points.capacity() > 0 && sparePoints.size() < sparePoints.capacity()) {
            it.points.clear();
            sparePoints.push_back(std::move(it.points));
        }
    std::erase_if(tweens, [](const Item& it) { return it.dead; });
}

void TweenSystem::OnAnimate(Engine& engine) {
    Update(engine.clock.deltaTime);
}

void TweenSystem::Kill(TweenId id, bool complete) {
    for (auto& it : tweens) {
        if (it.id != id.id || it.dead) continue;
        if (complete) Apply(it, 1.0f);
        // Marked dead before the callback, and not touched after it, because the callback may
        // reallocate the list.
        it.dead = true;
        if (complete && it.onComplete) {
            auto cb = std::move(it.onComplete);
            cb();
        }
        return;
    }
}

void TweenSystem::KillAll(const Transform& t, bool complete) {
    for (auto& it : tweens)
        if (!it.dead && it.target.Get() == &t) Kill({it.id}, complete);
}

bool TweenSystem::IsActive(TweenId id) const {
    for (auto& it : tweens)
        if (it.id == id.id && !it.dead) return true;
    return false;
}

}  // namespace eng
