// What happened this frame, for front ends and the harness to read instead of guessing
// from the state: shots fired, bullet hits, damage the player took (with what dealt it)
// and sounds started (with the object that plays them). The game and the kit add to it as
// things happen; nobody else has to listen.
//
// When it empties: at the start of Engine::frame, before the scene load of step 1, of the
// events of the frame before; what happened after that frame ended and before this one
// began (a harness command, a test's direct call) stays, as this frame's. So after
// Engine::frame returns, the list holds exactly what happened since the frame before it
// ended: a front end drawing after the frame and a harness reading after `frames N` both
// see the last frame, and a reader after every frame sees each event once. Replacing the
// scene (step 1, or Engine::apply_pending_load before the first frame) empties it whole,
// as the objects it names go with the old scene.
//
// The objects named stay safe to ask is_destroyed() until that happens (a scene frees its
// objects only when it is replaced). Storage is reused from frame to frame: in steady
// state adding an event allocates nothing.
//
// Sounds can also be kept across frames and scenes (keep_sounds): each clip started from
// each source once, with the path of names to that source, how often and when.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;
class SceneObject;

// What a bullet struck: a surface, or flesh (an animal that took the hit, an NPC, the player).
enum class HitKind : uint8_t { Surface, Flesh };

struct ShotFired {
    const SceneObject* shooter = nullptr;  // the gun's object (the player's), or the NPC
    glm::vec3 origin{0};                   // world space, where the shot left
    glm::vec3 direction{0, 0, 1};          // unit; a scattering shot's pellets spread around it
};

struct BulletHit {
    const SceneObject* object = nullptr;  // the object whose collider was struck
    glm::vec3 point{0};                   // world space
    glm::vec3 normal{0, 1, 0};            // the struck surface's normal
    HitKind kind = HitKind::Surface;
    const SceneObject* shooter = nullptr;  // as in ShotFired
};

struct DamageTaken {
    float amount = 0;                     // hit points asked to take
    const SceneObject* source = nullptr;  // the animal or NPC that dealt it; null when none did
};

struct SoundStarted {
    const AudioClip* clip = nullptr;
    const SceneObject* source = nullptr;  // the object of the audio source that plays it
};

// One clip started from one source, kept across frames by keep_sounds.
struct KeptSound {
    std::string clip;                      // the clip's name
    std::string source;                    // the source object's path of names from its scene's root ("A/B/C")
    std::string scene;                     // the scene it played in
    int count = 0;                         // times it started
    double first_time = 0, last_time = 0;  // game time of the first and the last start
    // The source is the object named `name` or lies below it.
    bool from(std::string_view name) const;
};

class FrameEvents {
public:
    // Events of one kind a list holds at most; past it new ones are dropped and counted (a
    // frame of the game comes nowhere near: only a script looping between frames would).
    static constexpr std::size_t kMaxPerList = 4096;

    const std::vector<ShotFired>& shots() const { return shots_; }
    const std::vector<BulletHit>& hits() const { return hits_; }
    const std::vector<DamageTaken>& damage() const { return damage_; }
    const std::vector<SoundStarted>& sounds() const { return sounds_; }
    bool empty() const { return shots_.empty() && hits_.empty() && damage_.empty() && sounds_.empty(); }
    // Events left out of the lists because they were full.
    std::size_t dropped() const { return dropped_; }

    // Added by whoever does it, as it happens.
    void add(const ShotFired& e) {
        if (room(shots_)) shots_.push_back(e);
    }
    void add(const BulletHit& e) {
        if (room(hits_)) hits_.push_back(e);
    }
    void add(const DamageTaken& e) {
        if (room(damage_)) damage_.push_back(e);
    }
    void add(const SoundStarted& e);

    // Keeps (or stops keeping) every sound started from now on, across frames and scenes.
    void keep_sounds(bool on) { keeping_ = on; }
    bool keeping_sounds() const { return keeping_; }
    // What keep_sounds has kept, in the order each clip and source first started.
    const std::vector<KeptSound>& kept_sounds() const { return kept_; }
    void clear_kept_sounds();

    // By the engine: the start and the end of Engine::frame (see the top of this file), and
    // a scene replaced (its objects are gone).
    void frame_begins();
    void frame_ended();
    void scene_replaced();
    // Empties it at once (a benchmark's stand-in for frames).
    void clear();

    // One JSON object: {"shots": [...], "hits": [...], "damage": [...], "sounds": [...],
    // "dropped": N}, objects named by their path from the scene's root (null for none),
    // vectors as [x, y, z], a hit's kind "surface" or "flesh".
    nlohmann::json to_json() const;

private:
    template <typename T>
    bool room(const std::vector<T>& list) {
        if (list.size() < kMaxPerList) return true;
        ++dropped_;
        return false;
    }

    struct KeptKey {
        const AudioClip* clip;
        const SceneObject* source;
        std::size_t index;  // into kept_
    };

    std::vector<ShotFired> shots_;
    std::vector<BulletHit> hits_;
    std::vector<DamageTaken> damage_;
    std::vector<SoundStarted> sounds_;
    // How many of each list the last frame added: frame_begins drops those.
    std::size_t ended_shots_ = 0, ended_hits_ = 0, ended_damage_ = 0, ended_sounds_ = 0;
    std::size_t dropped_ = 0, ended_dropped_ = 0;
    bool keeping_ = false;
    std::vector<KeptSound> kept_;
    std::vector<KeptKey> kept_keys_;  // this scene's clip and source pairs already kept
};

// The object's path of names from its scene's root ("FPS Player/Main Camera").
std::string object_path(const SceneObject& object);

// The running engine's list; nullptr when no engine runs.
FrameEvents* frame_events();
// Adds an event to the running engine's list (with no engine running it goes nowhere).
template <typename Event>
void report(const Event& event) {
    if (FrameEvents* events = frame_events()) events->add(event);
}

}  // namespace engine
