// The audio service: every playing voice (a source's clip and its one-shots), mixed for
// the active listener with distance fades, stereo pan and pitch. The mixing runs on the
// main thread before drawing, as much as the frame's real time covers; an opened device
// plays it through a short buffer (~60 ms). Without a device the voices advance just the
// same. Every clip started (muted or out of hearing too) goes to the frame's events
// (Engine::events(): this frame's sounds, and the sounds kept across frames when asked);
// level_of() tells how loud a source would reach the player.
//
// The mix has headroom (every voice a quarter lower than its own level) and a limiter on
// the output: it turns the whole mix down at once when a peak would pass its ceiling and
// lets it back up over a tenth of a second, so a shot over the forest, or several at once,
// never reaches full scale and never clips.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Audio : public EngineService {
public:
    static constexpr int kRate = 44100;        // Hz, the output
    static constexpr int kMaxVoices = 64;      // past it the oldest one-shot makes room
    static constexpr float kHeadroom = 0.75f;  // the mix's gain over each voice's own level
    static constexpr float kCeiling = 0.89f;   // the limiter's ceiling, about -1 dBFS

    Audio();
    ~Audio() override;

    // The running engine's audio service; nullptr when no engine runs.
    static Audio* current();

    // Opens the default output (float stereo, 44.1 kHz); false, with a warning, when there
    // is none, and the game runs silent.
    bool open_device();
    void close_device();
    bool device_open() const;

    // The player's volume over everything the device plays, [0, 1]; level_of() does not
    // depend on it.
    void set_master_volume(float volume);
    float master_volume() const { return master_volume_; }
    // The player's music volume, [0, 1], over the sources marked as music (under the master
    // volume, like everything else).
    void set_music_volume(float volume);
    float music_volume() const { return music_volume_; }

    // Voices playing now, muted and unheard ones included.
    int playing_voices() const { return static_cast<int>(voices_.size()); }
    // The gain the source's clip gets now: volume, listener volume and distance; 0 when
    // muted or when no listener is enabled.
    float level_of(const AudioSource& source) const;

    // Mixes the next `frames` stereo frames of every voice into `out` (interleaved left,
    // right; overwritten) and advances the voices by as much. With `out` null the voices
    // only advance.
    void render(float* out, int frames);

    // What AudioSource does through its methods.
    void play(AudioSource& source);
    void play_one_shot(AudioSource& source, AudioClip& clip, float volume_scale);
    void stop(const AudioSource& source);
    bool is_playing(const AudioSource& source) const;
    float time_of(const AudioSource& source) const;

    void scene_ending(Scene&) override;
    void before_draw(Scene&) override;

private:
    struct Voice {
        AudioSource* source;
        const AudioClip* clip;
        double position;  // in clip samples
        float volume_scale;
        bool one_shot;
        bool fresh;  // no gain applied yet: start at the target instead of gliding to it
        float gain_left, gain_right;
        uint64_t order;  // start order, to find the oldest
    };
    struct Device;

    void start_voice(AudioSource& source, const AudioClip& clip, bool one_shot, float volume_scale);
    // Tells the frame's events that the clip started from the source.
    void record(const AudioSource& source, const AudioClip& clip);
    // The gain and the pan (-1 left .. 1 right) the source would get now, mute aside.
    float gain_of(const AudioSource& source, float& pan) const;
    // Advances the voice by `frames` output frames; false when it has ended.
    bool advance(Voice& v, int frames) const;
    bool mix(Voice& v, float* out, int frames, float gain_left, float gain_right) const;
    // The limiter over the mixed output, in place.
    void limit(float* out, int frames);

    std::vector<Voice> voices_;
    std::vector<float> scratch_;
    uint64_t next_order_ = 0;
    float master_volume_ = 1;
    float music_volume_ = 1;
    double owed_frames_ = 0;  // fraction of an output frame the last frames did not cover
    float limiter_ = 0;       // the limiter's envelope: the peak it holds the mix under
    std::unique_ptr<Device> device_;
};

HUNT_SERVICE(Audio, 300);

}  // namespace engine
