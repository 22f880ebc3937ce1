// Records the names of hub events as they are raised, in order, while it lives.
#pragma once

#include "game/core/event_manager.h"

#include <memory>
#include <string>
#include <vector>

namespace player_test {

class HubRecorder {
public:
    HubRecorder() {
        for (const auto& n : game::EventManager::all())
            taps_.push_back(std::make_unique<Tap>(n.name, n.event, &raised));
    }
    int count(const std::string& name) const {
        int c = 0;
        for (const auto& r : raised) c += r == name;
        return c;
    }
    // Declared before taps_, and so destroyed after it: the taps write into this list through a
    // pointer until they have unsubscribed.
    std::vector<std::string> raised;

private:
    // Subscribes with its own address, so it must stay put in memory; holding each one by
    // unique_ptr keeps that address fixed while the vector grows.
    struct Tap {
        Tap(const char* n, game::HubEvent* e, std::vector<std::string>* out) : name(n), event(e), log(out) {
            event->subscribe(this, &Tap::Raised);
        }
        ~Tap() { event->unsubscribe(this, &Tap::Raised); }
        void Raised() { log->push_back(name); }
        const char* name;
        game::HubEvent* event;
        std::vector<std::string>* log;
    };
    std::vector<std::unique_ptr<Tap>> taps_;
};

}  // namespace player_test
