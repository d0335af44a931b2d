// What a match tells the rest of the game. The match and the cars raise these; the screens, the
// sound, the camera and the human's car subscribe, so that nothing below them has to know they
// exist. A listener subscribes when it is created and unsubscribes when it is destroyed; handlers
// run in the order they subscribed, and a match with nobody listening runs the same.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Handle.h"
#include "engine/services/Event.h"

namespace kurvo {

struct MatchEvents {
    // The lobby: player `number` of `total` (named `name`) has joined, then the lobby is full.
    eng::Event<int, int, const std::string&> playerJoined;
    eng::Event<> lobbyFull;
    // The lobby is over and the cars drive.
    eng::Event<> go;
    // The track starts to sink into its hole.
    eng::Event<> holeOpening;
    // The human's car knocked a rival out.
    eng::Event<> rivalOut;
    // The human's car is out of the match; true when the match offers to bring it back once.
    eng::Event<bool> humanOut;
    // The human's car is the last one standing.
    eng::Event<> humanWon;

    // Whether a rewarded video can be shown now, asked before a continue is offered; filled in by
    // whoever shows the videos. Unset, no continue is offered.
    std::function<bool()> continueVideoReady;

    static MatchEvents& Get();

    // Subscribes `op` of a listening component to `event` and returns the id to unsubscribe with.
    // The operation runs while the component exists and is its type's current instance: a copy
    // that a newer one replaced stays quiet, as it would if the match called Instance().
    template <class Listener, class Op, class... Args>
    static int Listen(eng::Event<Args...>& event, Listener& listener, Op op) {
        eng::Ref<Listener> self(listener);
        return event.Subscribe([self, op](Args... args) {
            if (Listener* l = self.Get(); l && Listener::Instance() == l) std::invoke(op, *l, args...);
        });
    }
};

}  // namespace kurvo
