// A manager's hub subscriptions as one list of (event, handler) pairs: subscribed in list
// order when the manager is enabled and removed in the same order when it is disabled, so
// each pair is written once instead of once per direction.
//
//   const HubSubscriptions<UIManager> UIManager::hub_ = {
//       {EventManager::NextGun, &UIManager::NextGun},
//       ...
//   };
//   void UIManager::on_enable() { hub_.subscribe(this); }
//   void UIManager::on_disable() { hub_.unsubscribe(this); }
#pragma once

#include "game/core/hub_event.h"

#include <initializer_list>
#include <vector>

namespace game {

template <typename T>
class HubSubscriptions {
public:
    // One event and the handler of T it calls.
    struct Pair {
        HubEvent& event;
        void (T::*handler)();
    };

    // The pairs in the order they are made; an event may appear with several handlers.
    HubSubscriptions(std::initializer_list<Pair> pairs) : pairs_(pairs) {}

    // Adds every pair for `owner`, in list order.
    void subscribe(T* owner) const {
        for (const Pair& p : pairs_) p.event.subscribe(owner, p.handler);
    }
    // Removes every pair for `owner`, in list order.
    void unsubscribe(T* owner) const {
        for (const Pair& p : pairs_) p.event.unsubscribe(owner, p.handler);
    }

private:
    std::vector<Pair> pairs_;
};

}  // namespace game
