// The ears of the scene, usually on the camera. Only an enabled listener hears: with none
// every voice still plays and advances, silently.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace engine {

class AudioListener : public Component {
public:
    // [0, 1] the volume of everything heard; each engine starts at 1.
    static inline float volume = 1;
    // Holds every voice where it is and silences the output; each engine starts unpaused.
    static inline bool pause = false;

    // The listener that hears: the one enabled last; nullptr when none is enabled.
    static AudioListener* active();

    void on_enable() override;
    void on_disable() override;
};

HUNT_COMPONENT(AudioListener, HUNT_STATIC_FIELD(volume), HUNT_STATIC_FIELD(pause));

}  // namespace engine
