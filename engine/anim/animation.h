// The clip player: plays, cross-fades and stops clips by name, one set of clips per layer.
// Each clip has its own state (time, speed, weight, wrap mode, layer) that a script may
// change: `animation.state("run").speed = 2`. Time advances in on_frame by the scaled
// frame time times the state's speed; fades move weights linearly over their duration.
//
// A player whose playing clips are all steady (looping, clamped at their end, or standing
// still at speed 0; none fading, none about to end by itself) sleeps: a herd of grazing
// animals costs no frame work. It notes the game time it fell asleep at, and any call that
// reads or changes its states first brings the clip times up to date, as stepping every
// frame would have (game time is scaled, so a pause holds them). A change wakes it; it falls
// asleep again at its next frame once it is steady. Until the frame's moments and routines
// are over a read sees the times of the frame before (as when the player's own moment comes
// later in the frame), after them this frame's; a change made meanwhile counts as made
// before the player's moment. A state changed later through a reference kept from an
// earlier call is seen at its next call.
#pragma once

#include "engine/anim/animation_clip.h"
#include "engine/anim/clip_clock.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One clip's playback on one Animation component.
struct AnimationState {
    AnimationClip* clip = nullptr;
    float time = 0;        // s into the clip
    float speed = 1;       // multiplies the frame time; starts at the clip's speed
    float weight = 0;      // 0..1
    bool enabled = false;  // playing
    WrapMode wrap = WrapMode::Once;
    int layer = 0;

    // A fade in progress moves the weight to `fade_target` at `fade_rate` per second.
    float fade_target = 0;
    float fade_rate = 0;

    const std::string& name() const { return clip->name; }
    float length() const { return clip->length; }
    // Time as a fraction of the length.
    float normalized_time() const { return time / clip->length; }
    bool fading() const { return fade_rate > 0; }
};

class Animation : public Component {
public:
    std::vector<AnimationClip*> clips;  // the clips it can play, by name in scene data
    AnimationClip* clip = nullptr;      // the default clip (playable even when not in `clips`)
    bool play_automatically = true;     // plays the default clip when the component starts

    // Plays the clip at full weight at once, stopping the other clips of its layer. A clip
    // that is already playing keeps its time (scripts call this every frame); a stopped
    // one starts from the beginning. False for an unknown name (logged).
    bool play(std::string_view name);
    // Plays the default clip; false when there is none.
    bool play();
    // Fades the clip in and the other clips of its layer out over `duration` s; those stop
    // when their weight reaches 0. A stopped clip starts from the beginning, a playing
    // one keeps its time. A duration <= 0 is play().
    bool cross_fade(std::string_view name, float duration = 0.3f);
    bool is_playing(std::string_view name) const;
    bool is_playing() const;  // any clip
    // Stops the clip (its time goes back to 0); unknown names are logged.
    void stop(std::string_view name);
    void stop();
    // Puts a clip's time back to its start without changing whether it plays.
    void rewind(std::string_view name);

    // The state of a clip, to read or override. An unknown name is logged and gives a
    // scratch state that affects nothing.
    AnimationState& state(std::string_view name);
    // The state of a clip, or nullptr when the component has no clip of that name.
    AnimationState* find_state(std::string_view name);
    const AnimationState* find_state(std::string_view name) const;
    // Every clip's state, in the order of `clips` (then the default clip).
    const std::vector<AnimationState>& states() const;

    // The pose of layer 0: the clip fading in (or at the greatest weight) and the one it
    // blends from. Idle at rest when nothing plays.
    Pose pose() const;

    void on_start() override;
    void on_frame() override;
    void on_wake() override;
    void on_disable() override;

private:
    // Keeps one state per clip in `clips` and the default clip, which scene data or
    // scripts may change at any time; states of clips kept keep their playback.
    void sync() const;
    // The state of a clip by name, its times as they stand (asleep: not caught up).
    const AnimationState* named(std::string_view name) const;
    AnimationState* lookup(std::string_view name, const char* what);
    void stop_state(AnimationState& s);
    // Asleep: steps the clip times up to the game time the frame has reached.
    void catch_up() const;
    // Moves fades and clip times on by dt s of game time.
    void advance(float dt);
    // Whether no other clip of its layer plays.
    bool alone_on_layer(const AnimationState& s) const;
    // Whether stepping would change nothing but the clip times of looping or held clips.
    bool steady() const;

    mutable std::vector<AnimationState> states_;
    // The state the last play() left playing alone on its layer at full weight, while
    // nothing else has changed the states since; -1 when unknown.
    mutable int alone_ = -1;
    AnimationState scratch_;
    mutable SleepClock clock_;  // asleep while steady, and the time its clips stand at
};

HUNT_COMPONENT(Animation, HUNT_FIELD(clips), HUNT_FIELD(clip), HUNT_FIELD(play_automatically));

}  // namespace engine
