/*
 * Lists the enabled listeners in the order they were enabled, so when the active one is disabled,
 * hearing returns to the one enabled before it.
 */
#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {
std::vector<AudioListener*>& enabled_listeners() {
    static std::vector<AudioListener*> list;
    return list;
}
}  // namespace

AudioListener* AudioListener::active() {
    auto& list = enabled_listeners();
    return list.empty() ? nullptr : list.back();
}

void AudioListener::on_enable() { enabled_listeners().push_back(this); }

void AudioListener::on_disable() {
    auto& list = enabled_listeners();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine
