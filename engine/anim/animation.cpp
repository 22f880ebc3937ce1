#include "engine/anim/animation.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Whether `c` is a clip of the list that an earlier entry already names.
bool repeated(const std::vector<AnimationClip*>& list, size_t i) {
    for (size_t k = 0; k < i; ++k)
        if (list[k] == list[i]) return true;
    return false;
}

AnimationState fresh_state(AnimationClip* c) {
    AnimationState s;
    s.clip = c;
    s.speed = c->speed;
    s.wrap = c->wrap;
    s.layer = c->layer;
    return s;
}

// Begins moving the weight to `target` so that it gets there in `duration` s.
void start_fade(AnimationState& s, float target, float duration) {
    s.fade_target = target;
    s.fade_rate = std::abs(target - s.weight) / duration;
}

AnimationClip& no_clip() {
    static AnimationClip c = [] {
        AnimationClip n;
        n.name = "";
        return n;
    }();
    return c;
}

}  // namespace

void Animation::sync() const {
    // The usual case, every frame: nothing changed, so nothing is allocated.
    size_t j = 0;
    bool same = true;
    bool default_listed = clip == nullptr;
    for (size_t i = 0; i < clips.size() && same; ++i) {
        if (!clips[i] || repeated(clips, i)) continue;
        if (clips[i] == clip) default_listed = true;
        same = j < states_.size() && states_[j].clip == clips[i];
        ++j;
    }
    if (same && !default_listed) {
        same = j < states_.size() && states_[j].clip == clip;
        ++j;
    }
    if (same && j == states_.size()) return;

    alone_ = -1;
    std::vector<AnimationState> next;
    auto keep = [&](AnimationClip* c) {
        auto old = std::find_if(states_.begin(), states_.end(), [c](const AnimationState& s) { return s.clip == c; });
        next.push_back(old != states_.end() ? *old : fresh_state(c));
    };
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i] && !repeated(clips, i)) keep(clips[i]);
    if (clip && std::find(clips.begin(), clips.end(), clip) == clips.end()) keep(clip);
    states_ = std::move(next);
}

const std::vector<AnimationState>& Animation::states() const {
    catch_up();
    sync();
    return states_;
}

const AnimationState* Animation::named(std::string_view name) const {
    sync();
    for (const AnimationState& s : states_)
        if (s.clip->name == name) return &s;
    return nullptr;
}

const AnimationState* Animation::find_state(std::string_view name) const {
    catch_up();
    return named(name);
}

AnimationState* Animation::find_state(std::string_view name) {
    alone_ = -1;  // the caller may change the state
    wake();       // and may make it need stepping
    return const_cast<AnimationState*>(static_cast<const Animation*>(this)->find_state(name));
}

AnimationState* Animation::lookup(std::string_view name, const char* what) {
    AnimationState* s = find_state(name);
    if (!s) log::warn("Animation on '{}': no clip named '{}' to {}", object().name(), name, what);
    return s;
}

AnimationState& Animation::state(std::string_view name) {
    alone_ = -1;  // the caller may change the state
    if (AnimationState* s = lookup(name, "change")) return *s;
    scratch_ = AnimationState{};
    scratch_.clip = &no_clip();
    return scratch_;
}

void Animation::stop_state(AnimationState& s) {
    s.enabled = false;
    s.time = 0;
    s.weight = 0;
    s.fade_target = 0;
    s.fade_rate = 0;
}

bool Animation::play(std::string_view name) {
    // Behaviour code plays the clip that already plays every step: one comparison then,
    // and a sleeping player sleeps on.
    if (alone_ >= 0) {
        const AnimationState& a = states_[static_cast<std::size_t>(alone_)];
        if (a.enabled && a.clip->name == name) return true;
    }
    AnimationState* s = lookup(name, "play");
    if (!s) return false;
    for (AnimationState& other : states_)
        if (&other != s && other.layer == s->layer && other.enabled) stop_state(other);
    if (!s->enabled) {
        s->enabled = true;
        s->time = s->speed < 0 ? s->length() : 0;  // played backwards from its end
    }
    s->weight = 1;
    s->fade_target = 1;
    s->fade_rate = 0;
    alone_ = static_cast<int>(s - states_.data());
    return true;
}

bool Animation::play() {
    if (!clip) {
        log::warn("Animation on '{}': no default clip to play", object().name());
        return false;
    }
    return play(clip->name);
}

bool Animation::cross_fade(std::string_view name, float duration) {
    if (!(duration > 0)) return play(name);
    // Behaviour code fades to the clip it already shows (a guard standing watch asks every
    // second): nothing to change then, and a sleeping player sleeps on.
    if (const AnimationState* s = named(name); s && s->enabled && s->weight == 1 && s->fade_target == 1 &&
                                               !s->fading() && alone_on_layer(*s))
        return true;
    alone_ = -1;
    AnimationState* s = lookup(name, "cross-fade to");
    if (!s) return false;
    if (!s->enabled) {
        s->enabled = true;
        s->time = s->speed < 0 ? s->length() : 0;
        s->weight = 0;
    }
    start_fade(*s, 1, duration);
    for (AnimationState& other : states_) {
        if (&other == s || other.layer != s->layer || !other.enabled) continue;
        start_fade(other, 0, duration);
    }
    return true;
}

// Neither asks for the clip times: a sleeping player's clips neither start nor stop by
// themselves, so it sleeps on through the questions head bob and camera code ask each frame.
bool Animation::is_playing(std::string_view name) const {
    // Asked every frame by behaviour code: an unknown clip is simply not playing, quietly.
    const AnimationState* s = named(name);
    return s && s->enabled;
}

bool Animation::is_playing() const {
    sync();
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

void Animation::stop(std::string_view name) {
    if (AnimationState* s = lookup(name, "stop")) stop_state(*s);
}

void Animation::stop() {
    wake();
    sync();
    for (AnimationState& s : states_) stop_state(s);
}

void Animation::rewind(std::string_view name) {
    if (AnimationState* s = lookup(name, "rewind")) s->time = s->speed < 0 ? s->length() : 0;
}

void Animation::on_start() {
    if (play_automatically && clip && !is_playing()) play(clip->name);
}

void Animation::on_frame() {
    sync();
    advance(clock_.frame_step());
    if (steady()) {
        clock_.fall_asleep();
        sleep();
    }
}

void Animation::on_wake() {
    catch_up();
    clock_.woken();
}

void Animation::on_disable() {
    // A disabled player does not advance: its clips keep the times they had reached.
    catch_up();
    clock_.stopped();
}

void Animation::catch_up() const {
    const double span = clock_.take_span();
    if (span == 0) return;
    // One product over the whole span, in double: a sum of float steps would drift.
    for (AnimationState& s : states_) {
        if (!s.enabled || s.speed == 0) continue;
        const double length = s.length();
        double at = s.time + span * s.speed;
        if (s.wrap == WrapMode::Loop) {
            at = std::fmod(at, length);
            if (at < 0) at += length;
            s.time = static_cast<float>(at);
            if (s.time >= s.length()) s.time = 0;  // rounded up to the length: the loop's start
        } else {
            s.time = static_cast<float>(std::clamp(at, 0.0, length));
        }
    }
}

void Animation::advance(float dt) {
    for (AnimationState& s : states_) {
        if (!s.enabled) continue;
        if (s.fading()) {
            float step = s.fade_rate * dt;
            s.weight = s.weight < s.fade_target ? std::min(s.weight + step, s.fade_target)
                                                : std::max(s.weight - step, s.fade_target);
            if (s.weight == s.fade_target) {
                s.fade_rate = 0;
                if (s.fade_target == 0) {
                    stop_state(s);
                    continue;
                }
            }
        }
        s.time += dt * s.speed;
        const float length = s.length();
        switch (s.wrap) {
            case WrapMode::Once:
                if (s.speed >= 0 ? s.time >= length : s.time <= 0) stop_state(s);
                break;
            case WrapMode::Loop:
                s.time = std::fmod(s.time, length);
                if (s.time < 0) s.time += length;
                break;
            case WrapMode::ClampForever: s.time = std::clamp(s.time, 0.0f, length); break;
        }
    }
}

bool Animation::alone_on_layer(const AnimationState& s) const {
    for (const AnimationState& other : states_)
        if (&other != &s && other.enabled && other.layer == s.layer) return false;
    return true;
}

bool Animation::steady() const {
    for (const AnimationState& s : states_) {
        if (!s.enabled) continue;
        if (s.fading()) return false;
        if (s.wrap == WrapMode::Once && s.speed != 0) return false;  // ends by itself
    }
    return true;
}

Pose Animation::pose() const {
    catch_up();
    sync();
    const AnimationState* top = nullptr;
    for (const AnimationState& s : states_) {
        if (!s.enabled || s.layer != 0) continue;
        // The clip heading to full weight wins over the ones fading out.
        if (!top || s.fade_target > top->fade_target || (s.fade_target == top->fade_target && s.weight > top->weight))
            top = &s;
    }
    Pose p;
    if (!top) return p;
    const AnimationState* from = nullptr;
    for (const AnimationState& s : states_)
        if (&s != top && s.enabled && s.layer == 0 && (!from || s.weight > from->weight)) from = &s;
    p.kind = top->clip->kind;
    p.phase = anim_detail::phase_of(top->time, top->length(), top->wrap);
    if (from) {
        p.from_kind = from->clip->kind;
        p.from_phase = anim_detail::phase_of(from->time, from->length(), from->wrap);
        float sum = top->weight + from->weight;
        p.blend = sum > 0 ? top->weight / sum : 1;
    } else {
        p.blend = top->weight;  // fading in from the rest pose
    }
    return p;
}

}  // namespace engine
