/*
 * Passes a source's calls on to the running Audio service, which owns the voices. Starting a sound
 * needs an enabled source; with no service running, starting and stopping do nothing, and the
 * queries answer not playing and time 0.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/scene_object.h"

namespace engine {

void AudioSource::play() {
    if (!is_enabled()) {
        log::warn("audio: '{}' cannot play while its source is disabled", object().name());
        return;
    }
    if (Audio* audio = Audio::current()) audio->play(*this);
}

void AudioSource::play_one_shot(AudioClip* one_shot, float volume_scale) {
    if (!one_shot) {
        log::warn("audio: '{}' was asked to play a one-shot with no clip", object().name());
        return;
    }
    if (!is_enabled()) {
        log::warn("audio: '{}' cannot play while its source is disabled", object().name());
        return;
    }
    if (Audio* audio = Audio::current()) audio->play_one_shot(*this, *one_shot, volume_scale);
}

void AudioSource::stop() {
    if (Audio* audio = Audio::current()) audio->stop(*this);
}

bool AudioSource::is_playing() const {
    const Audio* audio = Audio::current();
    return audio && audio->is_playing(*this);
}

float AudioSource::time() const {
    const Audio* audio = Audio::current();
    return audio ? audio->time_of(*this) : 0.0f;
}

// A source without a clip stays quiet on enable: its clip is often set by a script later.
void AudioSource::on_enable() {
    // A clip that a script sets after this point needs its own call to play().
    if (play_on_awake && clip) play();
}

// Voices point back at this source, so they end with its enabled state, one-shots included.
void AudioSource::on_disable() { stop(); }

}  // namespace engine
