/*
 * Collects what happens around a frame in four capped lists, and separately tallies sounds that
 * outlive frames and scenes. At the end of a frame the list lengths are noted, and at the start of
 * the next that many entries are cut from the front, so later arrivals survive. The tally stores
 * names instead of pointers, with a pointer index beside it that is valid for one scene only.
 */
#include "engine/scene/frame_events.h"

#include "engine/audio/audio_clip.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace {
nlohmann::json vec(glm::vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
nlohmann::json named(const SceneObject* o) { return o ? nlohmann::json(object_path(*o)) : nlohmann::json(nullptr); }
}  // namespace

std::string object_path(const SceneObject& object) {
    std::string path = object.name();
    // Climbs to the root, putting each parent in front: "Gun", then "Camera/Gun", then
    // "Player/Camera/Gun".
    for (const SceneObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

bool KeptSound::from(std::string_view name) const {
    // Each name of the path, whole: "Gun" is not found in "Gun (1)".
    std::size_t start = 0;
    // With "A/B" the pieces are 0 to 1 and 2 to 3, then start is 4 and the loop ends. A name that
    // itself contains a slash never matches.
    while (start <= source.size()) {
        std::size_t end = source.find('/', start);
        if (end == std::string::npos) end = source.size();
        if (std::string_view(source).substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

void FrameEvents::add(const SoundStarted& e) {
    if (room(sounds_)) sounds_.push_back(e);
    // Keeping does not depend on room in the frame's list: a sound dropped there is still tallied.
    if (!keeping_ || !e.clip) return;
    const double now = Engine::exists() ? Engine::current().time().time : 0.0;
    // Comparing pointers first spares repeated starts the building of a path string.
    for (const KeptKey& k : kept_keys_)
        if (k.clip == e.clip && k.source == e.source) {
            KeptSound& s = kept_[k.index];
            ++s.count;
            s.last_time = now;
            return;
        }
    // First from this source in this scene: the same clip, path and scene played before
    // (the scene loaded again) count as the same sound, so the list stays as short as the
    // game's different sounds.
    KeptSound s;
    s.clip = e.clip->name;
    if (e.source) {
        s.source = object_path(*e.source);
        s.scene = e.source->scene().name();
    }
    auto same = std::find_if(kept_.begin(), kept_.end(), [&](const KeptSound& k) {
        return k.clip == s.clip && k.source == s.source && k.scene == s.scene;
    });
    // Only a new entry gets its first_time. Its count is still 0 here, so the shared increment
    // below makes it 1, while an entry with 3 goes to 4.
    if (same == kept_.end()) {
        s.first_time = now;
        same = kept_.insert(kept_.end(), std::move(s));
    }
    ++same->count;
    same->last_time = now;
    // An index, since kept_ may move its elements when it grows.
    kept_keys_.push_back({e.clip, e.source, static_cast<std::size_t>(same - kept_.begin())});
}

// Both go together: a key left behind would index into an emptied list.
void FrameEvents::clear_kept_sounds() {
    kept_.clear();
    kept_keys_.clear();
}

namespace {
template <typename T>
void drop_first(std::vector<T>& list, std::size_t n) {
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size())));
}
}  // namespace

// With 5 shots at frame_ended and 2 added since, the first 5 go and 2 stay.
void FrameEvents::frame_begins() {
    drop_first(shots_, ended_shots_);
    drop_first(hits_, ended_hits_);
    drop_first(damage_, ended_damage_);
    drop_first(sounds_, ended_sounds_);
    // Zeroed so that a second call without frame_ended between them removes nothing.
    ended_shots_ = ended_hits_ = ended_damage_ = ended_sounds_ = 0;
    dropped_ -= ended_dropped_;
    ended_dropped_ = 0;
}

void FrameEvents::frame_ended() {
    ended_dropped_ = dropped_;
    ended_shots_ = shots_.size();
    ended_hits_ = hits_.size();
    ended_damage_ = damage_.size();
    ended_sounds_ = sounds_.size();
}

void FrameEvents::clear() {
    shots_.clear();
    hits_.clear();
    damage_.clear();
    sounds_.clear();
    // Old marks would make the next frame_begins cut fresh events, and take dropped_ below zero,
    // where it wraps.
    ended_shots_ = ended_hits_ = ended_damage_ = ended_sounds_ = 0;
    dropped_ = ended_dropped_ = 0;
}

void FrameEvents::scene_replaced() {
    clear();
    // The next scene's objects may take the addresses of the old one's.
    kept_keys_.clear();
}

// Paths are built now, not when the event was added, so an object moved to another parent since
// shows its new path.
nlohmann::json FrameEvents::to_json() const {
    nlohmann::json shots = nlohmann::json::array(), hits = nlohmann::json::array(), damage = nlohmann::json::array(),
                   sounds = nlohmann::json::array();
    for (const ShotFired& s : shots_)
        shots.push_back({{"shooter", named(s.shooter)}, {"origin", vec(s.origin)}, {"direction", vec(s.direction)}});
    for (const BulletHit& h : hits_)
        hits.push_back({{"object", named(h.object)},
                        {"point", vec(h.point)},
                        {"normal", vec(h.normal)},
                        {"kind", h.kind == HitKind::Flesh ? "flesh" : "surface"},
                        {"shooter", named(h.shooter)}});
    for (const DamageTaken& d : damage_) damage.push_back({{"amount", d.amount}, {"source", named(d.source)}});
    for (const SoundStarted& s : sounds_)
        sounds.push_back(
            {{"clip", s.clip ? nlohmann::json(s.clip->name) : nlohmann::json(nullptr)}, {"source", named(s.source)}});
    return {{"shots", shots}, {"hits", hits}, {"damage", damage}, {"sounds", sounds}, {"dropped", dropped_}};
}

FrameEvents* frame_events() { return Engine::exists() ? &Engine::current().events() : nullptr; }

}  // namespace engine
