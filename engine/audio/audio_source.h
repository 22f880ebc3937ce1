// A sound on a scene object: its clip, how loud, at what pitch, and how it fades with
// distance from the listener. The voices themselves live in the Audio service.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

namespace engine {

// How a 3D sound fades between min_distance and max_distance.
enum class Rolloff { Logarithmic, Linear };

class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;    // what play() plays
    bool play_on_awake = true;    // plays the clip each time the source is enabled
    bool loop = false;            // the clip starts again when it ends
    bool mute = false;            // silent, but the clip keeps playing and advancing
    float volume = 1;             // [0, 1]
    float pitch = 1;              // playback rate, [0, 3]; 2 is an octave up and twice as fast
    float spatial_blend = 0;      // 0 plays flat (2D), 1 fully placed in the world (3D)
    float doppler_level = 1;      // kept for scene data; the mixer applies no Doppler shift
    bool bypass_effects = false;  // kept for scene data; there are no effects to bypass
    bool bypass_listener_effects = false;
    bool bypass_reverb_zones = false;
    float max_distance = 500;  // m, beyond it the source is not heard
    float min_distance = 1;    // m, within it the source is at full volume
    Rolloff rolloff = Rolloff::Logarithmic;
    bool music = false;  // part of the music: heard at the player's music volume too

    // Starts the clip from its beginning (restarting it if it plays); one-shots go on.
    void play();
    // Plays `clip` once over whatever plays, at volume * volume_scale.
    void play_one_shot(AudioClip* one_shot, float volume_scale = 1);
    // Stops the clip and every one-shot of this source.
    void stop();
    // True while the clip or a one-shot of this source plays.
    bool is_playing() const;
    // s into the clip (0 when it does not play).
    float time() const;

    void on_enable() override;
    void on_disable() override;
};

}  // namespace engine

HUNT_ENUM(engine::Rolloff, Logarithmic, Linear);

namespace engine {
HUNT_COMPONENT(AudioSource, HUNT_FIELD(clip), HUNT_FIELD(play_on_awake), HUNT_FIELD(loop), HUNT_FIELD(mute),
               HUNT_FIELD(volume), HUNT_FIELD(pitch), HUNT_FIELD(spatial_blend), HUNT_FIELD(doppler_level),
               HUNT_FIELD(bypass_effects), HUNT_FIELD(bypass_listener_effects), HUNT_FIELD(bypass_reverb_zones),
               HUNT_FIELD(max_distance), HUNT_FIELD(min_distance), HUNT_FIELD(rolloff), HUNT_FIELD(music),
               HUNT_HANDLER(play), HUNT_HANDLER(stop));
}  // namespace engine
