/*
 * Once a frame, before_draw turns elapsed real time into a number of output frames, has render mix
 * the playing voices into scratch_, and pushes the result into the device's ring, which SDL's
 * audio thread drains through pull. The ring, its read position and its fill are what the two
 * threads share, under the device's mutex. The voice list has no lock, so play, stop and render
 * belong on the main thread. Voices hold plain pointers to their source and clip, which must
 * outlive them or be stopped first; the end of a scene clears the list.
 */
#include "engine/audio/audio.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace engine {
namespace {
Audio* g_audio = nullptr;

constexpr int kRingFrames = 8192;    // ~186 ms: room for a long frame
constexpr int kLowFrames = 1764;     // 40 ms: below it the device is close to running dry
constexpr int kTargetFrames = 2646;  // 60 ms: what a refill aims at
constexpr int kHighFrames = 3528;    // 80 ms: above it sound lags the game noticeably
constexpr int kDeviceFrames = 512;   // ~12 ms per device callback
constexpr float kPanDepth = 0.8f;    // a sound hard to one side still reaches the other ear a little
constexpr float kMaxPitch = 3;
constexpr float kLimiterRelease = 0.1f;  // s, the time constant of the limiter letting go

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The distance fade of a 3D source: full within min_distance, nothing beyond max_distance.
float attenuation(const AudioSource& s, float distance) {
    // With min 2 and max 10, a source at distance 4 gets 1 - 2/8 = 0.75 on the linear curve and
    // 2/4 = 0.5 on the other. That other curve is still at 0.2 at distance 10 and drops straight
    // to 0 beyond it. The early returns leave near < distance <= max_distance, so neither division
    // can be by zero.
    const float near = std::max(0.0f, s.min_distance);
    if (distance > s.max_distance) return 0;
    if (distance <= near) return 1;
    if (s.rolloff == Rolloff::Linear) return clamp01(1 - (distance - near) / (s.max_distance - near));
    return near / distance;
}
}  // namespace

// The output device and the buffer between the main thread, which mixes, and SDL's audio
// thread, which plays.
struct Audio::Device {
    SDL_AudioDeviceID id = 0;
    bool own_subsystem = false;
    std::mutex mutex;
    std::vector<float> ring = std::vector<float>(kRingFrames * 2);
    // The write position is not stored but is (read + size) modulo the ring's length: with 16384
    // samples, read 16000 and size 1000, the next sample goes to 616.
    size_t read = 0, size = 0;  // in samples

    // The device closes here, in the body, because members are destroyed after it and the callback
    // still uses the mutex and the ring until the close returns.
    ~Device() {
        if (id) SDL_CloseAudioDevice(id);  // waits for a callback in progress
        if (own_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // On the audio thread: hands over what is buffered; silence when it runs dry.
    static void SDLCALL pull(void* user, Uint8* stream, int bytes) {
        Device& d = *static_cast<Device*>(user);
        float* out = reinterpret_cast<float*>(stream);
        const size_t want = static_cast<size_t>(bytes) / sizeof(float);
        std::lock_guard lock(d.mutex);
        const size_t n = std::min(want, d.size);
        for (size_t i = 0; i < n; ++i) out[i] = d.ring[(d.read + i) % d.ring.size()];
        d.read = (d.read + n) % d.ring.size();
        d.size -= n;
        // SDL does not clear the buffer for the callback, so the part the ring could not fill has
        // to be written too.
        std::fill(out + n, out + want, 0.0f);
    }

    int queued_frames() {
        std::lock_guard lock(mutex);
        return static_cast<int>(size / 2);
    }

    // Samples that do not fit are dropped rather than written over ones not yet played.
    // before_draw limits its block to the free space beforehand.
    void push(const float* samples, size_t count) {
        std::lock_guard lock(mutex);
        const size_t n = std::min(count, ring.size() - size);
        for (size_t i = 0; i < n; ++i) ring[(read + size + i) % ring.size()] = samples[i];
        size += n;
    }
};

// The listener's volume and pause are static, so they are reset here or a previous engine's values
// would carry over. scratch_ holds as many stereo frames as the ring, the largest block
// before_draw can ask for.
Audio::Audio() : scratch_(kRingFrames * 2) {
    g_audio = this;
    AudioListener::volume = 1;
    AudioListener::pause = false;
    voices_.reserve(kMaxVoices);
}

Audio::~Audio() {
    close_device();
    // An Audio constructed later may have taken over the pointer, and then it must stay.
    if (g_audio == this) g_audio = nullptr;
}

Audio* Audio::current() { return g_audio; }

bool Audio::open_device() {
    if (device_open()) return true;
    auto d = std::make_unique<Device>();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::warn("audio: no sound system ({}); the game runs silent", SDL_GetError());
            return false;
        }
        // Noted before the device is opened, so that if opening fails, destroying d shuts the
        // subsystem down again.
        d->own_subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &Device::pull;
    // The callback keeps this raw address. It stays valid when d moves into device_, since the
    // Device itself does not move on the heap.
    want.userdata = d.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    d->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d->id == 0) {
        log::warn("audio: no output device ({}); the game runs silent", SDL_GetError());
        return false;
    }
    device_ = std::move(d);
    // SDL opens a device paused; the callbacks begin with this call.
    SDL_PauseAudioDevice(device_->id, 0);
    log::info("audio: output on '{}'", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
    return true;
}

void Audio::close_device() { device_.reset(); }

bool Audio::device_open() const { return device_ != nullptr; }

// --- voices -----------------------------------------------------------------------------

void Audio::start_voice(AudioSource& source, const AudioClip& clip, bool one_shot, float volume_scale) {
    if (voices_.size() >= static_cast<size_t>(kMaxVoices)) {
        // Make room: the oldest one-shot, else the oldest voice.
        auto oldest = voices_.end();
        // A looping or main voice is given up only when no one-shot is left among the voices.
        // Order numbers are handed out once, so there are no ties.
        for (auto it = voices_.begin(); it != voices_.end(); ++it)
            if (it->one_shot && (oldest == voices_.end() || it->order < oldest->order)) oldest = it;
        if (oldest == voices_.end())
            oldest =
                std::min_element(voices_.begin(), voices_.end(), [](auto& a, auto& b) { return a.order < b.order; });
        voices_.erase(oldest);
    }
    voices_.push_back({&source, &clip, 0.0, volume_scale, one_shot, true, 0, 0, next_order_++});
}

void Audio::record(const AudioSource& source, const AudioClip& clip) { report(SoundStarted{&clip, &source.object()}); }

void Audio::play(AudioSource& source) {
    if (!source.clip) {
        log::warn("audio: '{}' was asked to play with no clip", source.object().name());
        return;
    }
    record(source, *source.clip);
    // A source has at most one voice that is not a one-shot. Playing again rewinds that voice in
    // place, taking no new slot and leaving the source's one-shots alone; the new order number
    // makes it the youngest for eviction.
    for (Voice& v : voices_)
        if (v.source == &source && !v.one_shot) {
            v.clip = source.clip;
            v.position = 0;
            v.fresh = true;
            v.order = next_order_++;
            return;
        }
    start_voice(source, *source.clip, false, 1);
}

void Audio::play_one_shot(AudioSource& source, AudioClip& clip, float volume_scale) {
    // A negative scale would flip the waveform, so it becomes 0; scales above 1 are kept.
    volume_scale = std::max(0.0f, volume_scale);
    record(source, clip);
    start_voice(source, clip, true, volume_scale);
}

// Ends the source's one-shots as well as its main voice. is_playing counts both too, while time_of
// looks at the main voice alone.
void Audio::stop(const AudioSource& source) {
    std::erase_if(voices_, [&](const Voice& v) { return v.source == &source; });
}

bool Audio::is_playing(const AudioSource& source) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == &source; });
}

float Audio::time_of(const AudioSource& source) const {
    for (const Voice& v : voices_)
        if (v.source == &source && !v.one_shot) return static_cast<float>(v.position / v.clip->frequency);
    return 0;
}

// --- mixing -----------------------------------------------------------------------------

float Audio::gain_of(const AudioSource& source, float& pan) const {
    pan = 0;
    const AudioListener* listener = AudioListener::active();
    if (!listener) return 0;
    float gain = clamp01(source.volume) * clamp01(AudioListener::volume);
    const float blend = clamp01(source.spatial_blend);
    if (blend > 0) {
        const glm::vec3 to_source = source.transform().position() - listener->transform().position();
        const float distance = glm::length(to_source);
        // Blends between no fade and the full fade: an attenuation of 0.5 at blend 0.5 gives 1 -
        // 0.5 * 0.5 = 0.75.
        gain *= 1 + (attenuation(source, distance) - 1) * blend;
        // A source practically on top of the listener has no direction, and dividing by its
        // distance could give NaN, so it stays centred.
        if (distance > 1e-4f) pan = blend * glm::dot(to_source / distance, listener->transform().right());
    }
    return gain;
}

float Audio::level_of(const AudioSource& source) const {
    float pan = 0;
    return source.mute ? 0.0f : gain_of(source, pan);
}

namespace {
// Clip samples per output frame: a 22050 Hz clip at pitch 1 moves by 0.5. A negative pitch counts
// as 0, which holds the voice where it is.
double step_of(const AudioSource& source, const AudioClip& clip) {
    return std::clamp(source.pitch, 0.0f, kMaxPitch) * static_cast<double>(clip.frequency) / Audio::kRate;
}
}  // namespace

// Moves in one step without touching the samples, so an unheard clip is not synthesised. A loop of
// 1000 samples that reaches 1100 goes on from 100; the test for length 0 keeps fmod from returning
// NaN.
bool Audio::advance(Voice& v, int frames) const {
    const double length = static_cast<double>(v.clip->sample_count());
    v.position += step_of(*v.source, *v.clip) * frames;
    if (v.position < length) return true;
    if (v.one_shot || !v.source->loop || length == 0) return false;
    v.position = std::fmod(v.position, length);
    return true;
}

// Adds to what out already holds, so the caller clears it first. frames must be above 0, because
// the gain steps divide by it.
bool Audio::mix(Voice& v, float* out, int frames, float gain_left, float gain_right) const {
    const std::vector<float>& s = v.clip->samples();  // a clip made in code is synthesised when first heard
    const double length = static_cast<double>(s.size());
    const bool loop = !v.one_shot && v.source->loop;
    if (s.empty()) return false;
    const double step = step_of(*v.source, *v.clip);
    // Glide from the last block's gains to these, so moving sources do not crackle.
    float left = v.fresh ? gain_left : v.gain_left, right = v.fresh ? gain_right : v.gain_right;
    const float d_left = (gain_left - left) / static_cast<float>(frames);
    const float d_right = (gain_right - right) / static_cast<float>(frames);
    double pos = v.position;
    for (int i = 0; i < frames; ++i) {
        // Checked before the read, so k is always a valid index even when a step jumps past the
        // end.
        if (pos >= length) {
            if (!loop) {
                v.position = pos;
                return false;
            }
            pos = std::fmod(pos, length);
        }
        const size_t k = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(k));
        const float a = s[k];
        // The last sample leads into the first in a loop, so the seam is interpolated like any
        // other spot, and into silence otherwise.
        const float b = k + 1 < s.size() ? s[k + 1] : loop ? s[0] : 0.0f;
        const float x = a + (b - a) * frac;
        left += d_left;
        right += d_right;
        out[2 * i] += x * left;
        out[2 * i + 1] += x * right;
        pos += step;
    }
    // Stores the targets rather than the summed left and right, so rounding does not build up from
    // block to block.
    v.gain_left = gain_left;
    v.gain_right = gain_right;
    v.fresh = false;
    if (pos >= length) {
        if (!loop) return false;
        pos = std::fmod(pos, length);
    }
    v.position = pos;
    return true;
}

void Audio::set_master_volume(float volume) {
    // std::clamp lets NaN through, and it would spread to the whole mix; NaN and infinities become
    // full volume instead.
    master_volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void Audio::set_music_volume(float volume) {
    music_volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void Audio::render(float* out, int frames) {
    if (frames <= 0) return;
    // Cleared before the pause check, so a paused game outputs silence and not the previous block
    // left in the buffer.
    if (out) std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    if (AudioListener::pause) return;  // every voice holds where it is
    const bool listening = out && AudioListener::active();
    size_t kept = 0;
    for (size_t r = 0; r < voices_.size(); ++r) {
        Voice& v = voices_[r];
        float left = 0, right = 0;
        if (listening && !v.source->mute) {
            float pan = 0;
            const float bus = v.source->music ? music_volume_ : 1.0f;
            const float gain = gain_of(*v.source, pan) * v.volume_scale * master_volume_ * bus * kHeadroom;
            // Pan turns down the far ear and leaves the near one alone: pan 0.5 gives left 0.6 and
            // right 1, pan -1 gives left 1 and right 0.2.
            left = gain * (pan > 0 ? 1 - kPanDepth * pan : 1.0f);
            right = gain * (pan < 0 ? 1 + kPanDepth * pan : 1.0f);
        }
        bool alive;
        // A voice that has just gone silent is mixed for one more block, gliding to 0 to avoid a
        // click. After that it takes the cheaper advance.
        if (out && (left > 0 || right > 0 || (!v.fresh && (v.gain_left > 0 || v.gain_right > 0)))) {
            alive = mix(v, out, frames, left, right);
        } else {
            alive = advance(v, frames);
            // Having counted as silent, the voice glides up from 0 when it is heard again.
            v.gain_left = v.gain_right = 0;
            v.fresh = false;
        }
        // Survivors move down in place, in their old sequence; kept never passes r, so no voice is
        // overwritten before it is visited.
        if (alive) voices_[kept++] = v;
    }
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(kept), voices_.end());
    if (out) limit(out, frames);
}

// A peak of 1.78 gives a gain of 0.89 / 1.78 = 0.5. The envelope carries over between blocks, so
// the release continues smoothly across them.
void Audio::limit(float* out, int frames) {
    // The envelope takes a louder peak at once and falls back slowly, so the gain that keeps
    // the peak at the ceiling keeps every sample under it, both channels alike.
    static const float fall = std::exp(-1.0f / (kLimiterRelease * kRate));
    for (int i = 0; i < frames; ++i) {
        float& left = out[2 * i];
        float& right = out[2 * i + 1];
        // One infinite sample would keep the envelope infinite from then on, so such samples are
        // zeroed before it sees them.
        if (!std::isfinite(left)) left = 0;
        if (!std::isfinite(right)) right = 0;
        limiter_ = std::max({std::abs(left), std::abs(right), limiter_ * fall});
        if (limiter_ > kCeiling) {
            const float gain = kCeiling / limiter_;
            left *= gain;
            right *= gain;
        }
    }
}

// The voices point at sources of the scene that is ending. Sound already in the ring still plays
// out.
void Audio::scene_ending(Scene&) { voices_.clear(); }

void Audio::before_draw(Scene&) {
    owed_frames_ += static_cast<double>(Engine::current().time().unscaled_frame_time) * kRate;
    int frames = static_cast<int>(owed_frames_);
    // The fraction carries over: 306.25 frames owed gives 306 now and 0.25 later. The nudging
    // below does not change this balance, so its corrections are not made up afterwards.
    owed_frames_ -= frames;
    if (!device_) {
        render(nullptr, frames);
        return;
    }
    // Mix what the frame's time covers, nudged to keep the device's buffer near its target.
    const int queued = device_->queued_frames();
    // With 1000 frames queued and 735 due, 1735 is too low and 1646 are mixed to reach the target.
    // With 3000 queued, 3735 is too high and 528 are mixed.
    if (queued + frames < kLowFrames) frames = kTargetFrames - queued;
    else if (queued + frames > kHighFrames) frames = std::max(0, kHighFrames - queued);
    // The audio thread can only drain the ring after it was measured, so the space counted here is
    // still free at the push.
    frames = std::min(frames, kRingFrames - queued);
    if (frames <= 0) return;
    render(scratch_.data(), frames);
    device_->push(scratch_.data(), 2 * static_cast<size_t>(frames));
}

}  // namespace engine
