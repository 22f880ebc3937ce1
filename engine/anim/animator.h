// The state machine player. An AnimatorController (from <data>/animators.json) names bool
// parameters and layers of states, each playing a clip, with transitions between them:
//
//   {"controllers": [{"name": "npc", "parameters": ["Idle", "Walk", "Run", "Attack"],
//     "layers": [{"name": "Base", "default": "Idle",
//       "states": [{"name": "Idle", "clip": "idle"}, {"name": "Walk", "clip": "walk", "speed": 1}],
//       "transitions": [{"from": "Any", "to": "Walk", "when": {"Walk": true}, "duration": 0.2}]}]}]}
//
// A transition fires in on_frame when all of its "when" parameters have their values and,
// with "exit_time", once its source state's normalized time has reached it. Transitions
// from "Any" are tried before those of the current state, each group in file order; none
// fires towards the current state or while the layer is already in a transition.
// "duration" is in seconds (default 0.25).
//
// An animator with no transition under way and none that its parameters' values let fire
// sleeps (a guard standing still costs no frame work); a parameter that changes, play() and
// cross_fade() wake it, and normalized_time() and pose() first step its states' times over
// the game time gone by, as stepping every frame would have. `speed` and `controller`
// written while it sleeps take effect from its next call.
#pragma once

#include "engine/anim/animation_clip.h"
#include "engine/anim/clip_clock.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimatorController : public Asset {
public:
    struct Condition {
        int parameter = 0;  // index into parameters
        bool value = true;
    };
    struct Transition {
        int from = -1;  // state index, -1 for any state
        int to = 0;
        std::vector<Condition> when;
        float duration = 0.25f;  // s
        float exit_time = -1;    // normalized time of the source it waits for; < 0 for none
    };
    struct State {
        std::string name;
        AnimationClip* clip = nullptr;  // none: a one-second state with the Other pose
        float speed = 1;
    };
    struct Layer {
        std::string name;
        int default_state = 0;
        std::vector<State> states;
        std::vector<Transition> transitions;
        int state_index(std::string_view n) const;  // -1 when absent
    };

    std::vector<std::string> parameters;  // bools, false at first
    std::vector<Layer> layers;
    // Grows whenever the controller is replaced in place; animators start over then.
    int revision = 0;

    int parameter_index(std::string_view n) const;  // -1 when absent

    // Reads one controller entry; on a bad one returns false with the reason in `problem`
    // ("layer 0 (Base): transition 2: ..."). Unknown clip names are only noted in
    // `notes`: the state keeps working with no clip.
    static bool parse(const nlohmann::json& j, const Assets& assets, AnimatorController& out, std::string& problem,
                      std::vector<std::string>& notes);
    // Adds a parsed controller to the store, or replaces the one of its name in place.
    static AnimatorController& store(Assets& assets, AnimatorController controller);
    // Loads every good controller of an animators file; bad ones are logged and skipped.
    // Returns the number loaded (0 for a missing or unreadable file).
    static int load_file(Assets& assets, const std::filesystem::path& file);
};

class Animator : public Component {
public:
    AnimatorController* controller = nullptr;  // by name in scene data
    float speed = 1;                           // multiplies every state's speed

    // The bool parameters; unknown names are logged (get_bool gives false).
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;

    // Moves to the state over `normalized_duration` times the current state's length,
    // starting the state at `normalized_time` of its length. Layer -1 takes the first
    // layer that has the state. A transition under way is finished first. Unknown state
    // names are logged and change nothing.
    void cross_fade(std::string_view state, float normalized_duration, int layer = -1, float normalized_time = 0);
    // Switches to the state at once.
    void play(std::string_view state, int layer = -1, float normalized_time = 0);

    // The layer's current state (the source during a transition); empty without a controller.
    const std::string& current_state(int layer = 0) const;
    // The state a transition is heading to; empty when none is under way.
    const std::string& next_state(int layer = 0) const;
    bool is_in_transition(int layer = 0) const;
    // The current state's time over its length, growing past 1 as a looping clip repeats.
    float normalized_time(int layer = 0) const;

    // The pose of layer 0: the current state, or during a transition the state it heads
    // to blended from the current one.
    Pose pose() const;

    void on_frame() override;
    void on_wake() override;
    void on_disable() override;

private:
    struct LayerRun {
        int current = 0;
        float time = 0;  // s in the current state
        int next = -1;
        float next_time = 0;
        float elapsed = 0;   // s of the transition so far
        float duration = 0;  // s
    };
    // Starts over (defaults, parameters false) when the controller was changed or replaced.
    bool ready() const;
    void begin(int layer, int state, float duration_s, float start_time_s);
    void finish_transition(LayerRun& run);
    bool holds(const AnimatorController::Transition& t, const LayerRun& run, int layer) const;
    // Whether the transition leads away from the run's state with its parameters as they are
    // (its exit time aside).
    bool may_fire(const AnimatorController::Transition& t, const LayerRun& run) const;
    // No transition under way and none that may fire: stepping would only move state times.
    bool quiet() const;
    // Asleep: steps the state times up to the game time the frame has reached.
    void catch_up() const;
    const AnimatorController::State* state_at(int layer, int index) const;
    float state_length(int layer, int index) const;
    int find_layer(std::string_view state, int layer, const char* what) const;

    mutable const AnimatorController* bound_ = nullptr;
    mutable int bound_revision_ = -1;
    mutable std::vector<char> values_;
    mutable std::vector<LayerRun> runs_;
    mutable SleepClock clock_;  // asleep while quiet, and the time its states stand at
};

HUNT_COMPONENT(Animator, HUNT_FIELD(controller), HUNT_FIELD(speed));

}  // namespace engine
