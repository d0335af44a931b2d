// A list of handlers raised together, in the order they subscribed.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // The id unsubscribes the handler again.
    int Subscribe(Handler handler) {
        int id = nextId++;
        handlers.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
        return id;
    }
    void Unsubscribe(int id) {
        std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
    }
    // A handler may subscribe or unsubscribe others while the event is raised: a handler removed
    // during the raise is not called any more, one added is called from the next raise on.
    // Handlers are kept in id order, so the raise walks them by id without a copy of the list;
    // each is held by a share while it runs, as it may unsubscribe itself.
    void Raise(Args... args) {
        const int last = nextId - 1;  // handlers subscribed during the raise have higher ids
        int called = 0;
        for (;;) {
            const auto next = std::find_if(handlers.begin(), handlers.end(),
                                           [called](const auto& h) { return h.first > called; });
            if (next == handlers.end() || next->first > last) return;
            called = next->first;
            const std::shared_ptr<Handler> running = next->second;
            (*running)(args...);
        }
    }
    std::size_t HandlerCount() const { return handlers.size(); }

private:
    std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers;
    int nextId = 1;
};

}  // namespace eng
