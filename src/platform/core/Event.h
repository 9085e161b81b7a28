// Events with code listeners and calls bound in scene files (a button's onClick, a slider's
// onValueChanged). RemoveAllListeners() removes the code listeners only; the bound calls are the
// level author's and stay, as they do in the editor that wrote them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Schema.h"

namespace ct {

// A call bound in a file: an operation of a component type on an object.
//   {"target": "Canvas/Menu", "component": "MainMenu", "operation": "Play", "args": [1]}
// Without "args" the event's own value (if any) is passed.
struct BoundCall {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    std::vector<Json> args;
    bool hasArgs = false;
    void Invoke(World& w, const std::vector<Json>& eventArgs) const;
};

template <class... A>
class Event {
public:
    using Listener = std::function<void(A...)>;
    int AddListener(Listener l) {
        listeners_.push_back({nextId_, std::move(l)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Bound calls first, then code listeners in the order added. A listener may add or remove
    // listeners; the change takes effect from the next Invoke.
    void Invoke(World& w, A... args) const {
        if (!bound.empty()) {
            std::vector<Json> ev;
            [[maybe_unused]] SaveContext sc{w};  // unused by events without arguments
            (ev.push_back(Codec<std::decay_t<A>>::Write(args, sc)), ...);
            for (const auto& b : bound) b.Invoke(w, ev);
        }
        auto copy = listeners_;
        for (auto& l : copy) l.second(args...);
    }
    std::vector<BoundCall> bound;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

template <>
struct Codec<BoundCall> {
    static void Read(BoundCall& v, const Json& j, LoadContext& c);
    static Json Write(const BoundCall& v, SaveContext& s);
    static void Copy(BoundCall& d, const BoundCall& s, CopyContext& c);
};

template <class... A>
struct Codec<Event<A...>> {
    static void Read(Event<A...>& v, const Json& j, LoadContext& c) { Codec<std::vector<BoundCall>>::Read(v.bound, j, c); }
    static Json Write(const Event<A...>& v, SaveContext& s) { return Codec<std::vector<BoundCall>>::Write(v.bound, s); }
    static void Copy(Event<A...>& d, const Event<A...>& s, CopyContext& c) {
        Codec<std::vector<BoundCall>>::Copy(d.bound, s.bound, c);
    }
};

}  // namespace ct
