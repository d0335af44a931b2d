// A list of handlers raised together, in the order they subscribed.
#pragma once
#include <cstddef>
#include <functional>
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
        handlers.emplace_back(id, std::move(handler));
        return id;
    }
    void Unsubscribe(int id) {
        std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
    }
    // A handler may subscribe or unsubscribe others while the event is raised: a handler removed
    // during the raise is not called any more, one added is called from the next raise on.
    void Raise(Args... args) {
        std::vector<int> ids;
        ids.reserve(handlers.size());
        for (const auto& h : handlers) ids.push_back(h.first);
        for (int id : ids) {
            for (const auto& h : handlers) {
                if (h.first != id) continue;
                Handler copy = h.second;  // the handler may unsubscribe itself
                copy(args...);
                break;
            }
        }
    }
    std::size_t HandlerCount() const { return handlers.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers;
    int nextId = 1;
};

}  // namespace eng
