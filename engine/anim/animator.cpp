/*
 * Reads animation state machines from JSON and runs them on components. Parsing turns the names of
 * states and parameters into indices and clip names into pointers, so running needs no lookups
 * except for names passed in by callers. Each layer has one run: a current state and, during a
 * transition, the next one with its own time. on_frame() fires transitions, moves the times and
 * puts the component to sleep once no transition can fire; calls that need the times first add
 * what passed during sleep. Access to the run data goes through ready(), which rebuilds it when
 * the controller is replaced or reloaded.
 */
#include "engine/anim/animator.h"

#include "engine/app/json_limits.h"
#include "engine/log/log.h"
#include "engine/scene/scene_object.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace engine {
namespace {

using nlohmann::json;

// The name getters return references, so their "no such state" answer must be an object that
// outlives the call.
const std::string& empty_name() {
    static const std::string e;
    return e;
}

// The type is tested first because get<double>() throws on a value that is not a number.
bool non_negative(const json& j) { return j.is_number() && j.get<double>() >= 0 && std::isfinite(j.get<double>()); }

// Reads one layer; returns what is wrong with it, empty when it is good.
std::string read_layer(const json& j, const Assets& assets, const AnimatorController& c,
                       AnimatorController::Layer& layer, std::vector<std::string>& notes) {
    if (!j.is_object()) return "not an object";
    if (auto n = j.find("name"); n != j.end()) {
        if (!n->is_string()) return "\"name\" must be a string";
        layer.name = n->get<std::string>();
    }
    auto states = j.find("states");
    if (states == j.end() || !states->is_array() || states->empty()) return "needs a non-empty \"states\" array";
    for (size_t i = 0; i < states->size(); ++i) {
        const json& s = (*states)[i];
        std::string at = "state " + std::to_string(i) + ": ";
        if (!s.is_object()) return at + "not an object";
        auto name = s.find("name");
        if (name == s.end() || !name->is_string() || name->get<std::string>().empty())
            return at + "\"name\" must be a non-empty string";
        AnimatorController::State state;
        state.name = name->get<std::string>();
        // state_index() returns the first match, so a second state of the same name could never be
        // reached.
        if (layer.state_index(state.name) >= 0) return at + "repeats the name '" + state.name + "'";
        if (auto clip = s.find("clip"); clip != s.end() && !clip->is_null()) {
            if (!clip->is_string()) return at + "\"clip\" must be a clip name";
            state.clip = assets.find<AnimationClip>(clip->get<std::string>());
            // Only a note, not an error: the state stays usable without a clip, with a length of 1
            // s and the pose kind Other.
            if (!state.clip)
                notes.push_back("state '" + state.name + "' plays no known clip '" + clip->get<std::string>() + "'");
        }
        if (auto sp = s.find("speed"); sp != s.end()) {
            if (!sp->is_number() || !std::isfinite(sp->get<double>())) return at + "\"speed\" must be a number";
            state.speed = sp->get<float>();
        }
        layer.states.push_back(std::move(state));
    }
    // Comes after all the states are read, as do the transitions: both turn state names into
    // indices of the finished list.
    if (auto d = j.find("default"); d != j.end()) {
        if (!d->is_string() || (layer.default_state = layer.state_index(d->get<std::string>())) < 0)
            return "\"default\" must name one of its states";
    }
    auto transitions = j.find("transitions");
    if (transitions == j.end()) return {};
    if (!transitions->is_array()) return "\"transitions\" must be an array";
    for (size_t i = 0; i < transitions->size(); ++i) {
        const json& t = (*transitions)[i];
        std::string at = "transition " + std::to_string(i) + ": ";
        if (!t.is_object()) return at + "not an object";
        AnimatorController::Transition tr;
        auto from = t.find("from");
        if (from == t.end() || !from->is_string()) return at + "\"from\" must be \"Any\" or a state name";
        // "Any" is tested before the lookup, so as a source it means every state, even if the
        // layer has a state of that name.
        if (from->get<std::string>() != "Any" && (tr.from = layer.state_index(from->get<std::string>())) < 0)
            return at + "\"from\" names no state of the layer: '" + from->get<std::string>() + "'";
        auto to = t.find("to");
        if (to == t.end() || !to->is_string() || (tr.to = layer.state_index(to->get<std::string>())) < 0)
            return at + "\"to\" must name a state of the layer";
        if (auto w = t.find("when"); w != t.end()) {
            if (!w->is_object()) return at + "\"when\" must map parameter names to true or false";
            for (auto& [param, value] : w->items()) {
                // Looked up in the controller being built, which is why parse() must read the
                // parameters before the layers.
                int p = c.parameter_index(param);
                if (p < 0) return at + "\"when\" names an unknown parameter '" + param + "'";
                if (!value.is_boolean()) return at + "\"when\" value of '" + param + "' must be true or false";
                tr.when.push_back({p, value.get<bool>()});
            }
        }
        // In seconds, unlike the duration given to cross_fade(), which is a fraction of the
        // current state's length.
        if (auto d = t.find("duration"); d != t.end()) {
            if (!non_negative(*d)) return at + "\"duration\" must be a number of seconds >= 0";
            tr.duration = d->get<float>();
        }
        // A fraction of the current state's length, not seconds: 0.9 on a 2 s clip is reached at
        // 1.8 s. State times are not wrapped, so values above 1 count loops: 2.5 on that clip is
        // reached after 5 s.
        if (auto e = t.find("exit_time"); e != t.end()) {
            if (!non_negative(*e)) return at + "\"exit_time\" must be a number >= 0";
            tr.exit_time = e->get<float>();
        }
        layer.transitions.push_back(std::move(tr));
    }
    return {};
}

// Without a clip the phase loops once a second, in line with the 1 s that state_length() gives for
// such a state.
float phase_in(const AnimatorController::State* s, float t) {
    if (s && s->clip) return anim_detail::phase_of(t, s->clip->length, s->clip->wrap);
    return anim_detail::phase_of(t, 1, WrapMode::Loop);
}

PoseKind kind_of(const AnimatorController::State* s) { return s && s->clip ? s->clip->kind : PoseKind::Other; }

}  // namespace

int AnimatorController::Layer::state_index(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::parameter_index(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] == n) return static_cast<int>(i);
    return -1;
}

// Clears `out` first, then fills it as it reads. On failure it returns false with `problem` set
// and `out` partly filled, which lets the caller log the name; such a controller must not be
// stored. `notes` collects what is worth a warning but does not stop loading.
bool AnimatorController::parse(const json& j, const Assets& assets, AnimatorController& out, std::string& problem,
                               std::vector<std::string>& notes) {
    out = AnimatorController{};
    auto fail = [&](std::string why) {
        problem = std::move(why);
        return false;
    };
    if (!j.is_object()) return fail("not an object");
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        return fail("\"name\" must be a non-empty string");
    out.name = name->get<std::string>();
    if (auto params = j.find("parameters"); params != j.end()) {
        if (!params->is_array()) return fail("\"parameters\" must be an array of names");
        for (const json& p : *params) {
            if (!p.is_string() || p.get<std::string>().empty()) return fail("\"parameters\" must be an array of names");
            if (out.parameter_index(p.get<std::string>()) >= 0)
                return fail("\"parameters\" repeats '" + p.get<std::string>() + "'");
            out.parameters.push_back(p.get<std::string>());
        }
    }
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty()) return fail("needs a non-empty \"layers\" array");
    for (size_t i = 0; i < layers->size(); ++i) {
        Layer layer;
        layer.name = "Layer " + std::to_string(i);
        std::vector<std::string> layer_notes;
        std::string why = read_layer((*layers)[i], assets, out, layer, layer_notes);
        // Built after read_layer(), so the message carries the name given in the file, or the
        // numbered one when there is none.
        std::string at = "layer " + std::to_string(i) + " ('" + layer.name + "'): ";
        if (!why.empty()) return fail(at + why);
        for (auto& n : layer_notes) notes.push_back(at + n);
        out.layers.push_back(std::move(layer));
    }
    return true;
}

AnimatorController& AnimatorController::store(Assets& assets, AnimatorController controller) {
    // In place, so that animators holding it stay valid; they start over on the new revision.
    if (AnimatorController* old = assets.find<AnimatorController>(controller.name)) {
        // The assignment below replaces the revision as well, so the next number has to be set on
        // the new controller first. ready() compares it, because the pointer alone does not change
        // on a reload.
        controller.revision = old->revision + 1;
        *old = std::move(controller);
        return *old;
    }
    return assets.add(std::make_unique<AnimatorController>(std::move(controller)));
}

int AnimatorController::load_file(Assets& assets, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return 0;  // a data folder without animators is fine
    const std::string label = file.string();
    std::string error;
    const std::optional<nlohmann::json> parsed = read_json_file(file, error);
    if (!parsed) {
        log::error("{}: {}; no animator controllers loaded", label, error);
        return 0;
    }
    const nlohmann::json& doc = *parsed;
    auto list = doc.is_object() ? doc.find("controllers") : doc.end();
    if (!doc.is_object() || list == doc.end() || !list->is_array()) {
        log::error("{}: needs a \"controllers\" array; no animator controllers loaded", label);
        return 0;
    }
    int loaded = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        AnimatorController c;
        std::string problem;
        std::vector<std::string> notes;
        bool good = parse((*list)[i], assets, c, problem, notes);
        std::string who = c.name.empty() ? "" : " ('" + c.name + "')";
        if (!good) {
            log::error("{}: controller {}{}: {}; skipped", label, i, who, problem);
            continue;
        }
        for (auto& n : notes) log::warn("{}: controller {}{}: {}", label, i, who, n);
        store(assets, std::move(c));
        ++loaded;
    }
    return loaded;
}

// One loader for both files: controllers refer to clips by name, so clips come first.
HUNT_ASSET_LOADER(AnimationData, [](Assets& assets, const std::filesystem::path& data_dir) {
    if (data_dir.empty()) return;
    AnimationClip::load_file(assets, data_dir / "clips.json");
    AnimatorController::load_file(assets, data_dir / "animators.json");
});

// False without a controller. Otherwise makes sure the parameter values and layer runs fit the
// controller as it is now; code that indexes values_ or runs_ relies on this having been called. A
// new controller or revision sets every parameter to false and puts each layer in its default
// state. It is const because reads can be the first to meet the change.
bool Animator::ready() const {
    if (!controller) return false;
    if (bound_ != controller || bound_revision_ != controller->revision) {
        clock_.take_span();  // the old states' times go, and the time they stood at with them
        // Set before wake() below: on_wake() gets back here through catch_up(), and must find the
        // controller already bound instead of rebuilding again.
        bound_ = controller;
        bound_revision_ = controller->revision;
        values_.assign(controller->parameters.size(), 0);
        runs_.assign(controller->layers.size(), LayerRun{});
        for (size_t i = 0; i < runs_.size(); ++i) runs_[i].current = controller->layers[i].default_state;
        // Found asleep: the new controller's states are stepped from now on.
        if (clock_.asleep()) const_cast<Animator*>(this)->wake();
    }
    return true;
}

// An index outside the list, such as the -1 of "no next state", gives nullptr. The layer is not
// checked: callers pass one that exists.
const AnimatorController::State* Animator::state_at(int layer, int index) const {
    const auto& states = controller->layers[static_cast<size_t>(layer)].states;
    return index >= 0 && index < static_cast<int>(states.size()) ? &states[static_cast<size_t>(index)] : nullptr;
}

// A state without a clip counts as 1 s long, so normalized times and durations still have
// something to scale by.
float Animator::state_length(int layer, int index) const {
    const auto* s = state_at(layer, index);
    return s && s->clip ? s->clip->length : 1.0f;
}

void Animator::set_bool(std::string_view name, bool value) {
    if (!ready()) {
        log::warn("Animator on '{}': no controller to set '{}' on", object().name(), name);
        return;
    }
    int p = controller->parameter_index(name);
    if (p < 0) {
        log::warn("Animator on '{}': controller '{}' has no parameter '{}'", object().name(), controller->name, name);
        return;
    }
    // An unchanged value returns before wake(), so setting the same value over and over does not
    // disturb a sleeping animator.
    if (values_[static_cast<size_t>(p)] == value) return;  // set every step by behaviour code
    // The new value may let a transition fire, and transitions are tested only in on_frame(), so
    // the animator has to be awake.
    wake();
    values_[static_cast<size_t>(p)] = value;
}

bool Animator::get_bool(std::string_view name) const {
    if (!ready()) return false;
    int p = controller->parameter_index(name);
    if (p < 0) {
        log::warn("Animator on '{}': controller '{}' has no parameter '{}'", object().name(), controller->name, name);
        return false;
    }
    return values_[static_cast<size_t>(p)] != 0;
}

// A negative `layer` searches all layers and the first one with the state wins; otherwise only
// that layer is looked at, and one past the end finds nothing. Returns -1 after logging, with
// `what` as the verb of the message. A result >= 0 also means ready() has passed, so callers may
// index runs_ with it.
int Animator::find_layer(std::string_view state, int layer, const char* what) const {
    if (!ready()) {
        log::warn("Animator on '{}': no controller to {} '{}'", object().name(), what, state);
        return -1;
    }
    const int count = static_cast<int>(controller->layers.size());
    for (int i = layer < 0 ? 0 : layer; i < count && (layer < 0 || i == layer); ++i)
        if (controller->layers[static_cast<size_t>(i)].state_index(state) >= 0) return i;
    if (layer < 0)
        log::warn("Animator on '{}': controller '{}' has no state '{}' to {}", object().name(), controller->name, state,
                  what);
    else
        log::warn("Animator on '{}': controller '{}' has no state '{}' in layer {} to {}", object().name(),
                  controller->name, state, layer, what);
    return -1;
}

// The next state keeps the time it reached while fading in, so its clip goes on without a jump.
// next = -1 is what marks the layer as having no transition.
void Animator::finish_transition(LayerRun& run) {
    run.current = run.next;
    run.time = run.next_time;
    run.next = -1;
    run.next_time = run.elapsed = run.duration = 0;
}

// Overwrites any transition in progress, so callers settle that first.
void Animator::begin(int layer, int state, float duration_s, float start_time_s) {
    LayerRun& run = runs_[static_cast<size_t>(layer)];
    run.next = state;
    run.next_time = start_time_s;
    run.elapsed = 0;
    run.duration = duration_s;
    // With no duration the switch is complete on return, and the run never holds a transition of
    // length 0.
    if (!(duration_s > 0)) finish_transition(run);
}

void Animator::cross_fade(std::string_view state, float normalized_duration, int layer, float normalized_time) {
    int li = find_layer(state, layer, "cross-fade to");
    if (li < 0) return;
    // Must come before the run changes: waking adds the time slept to the current state, which
    // after begin() could be the new one.
    wake();
    LayerRun& run = runs_[static_cast<size_t>(li)];
    // A transition still running is completed at once, so the new fade starts from the state it
    // was heading for; the state it was leaving drops out of the blend.
    if (run.next >= 0) finish_transition(run);
    int target = controller->layers[static_cast<size_t>(li)].state_index(state);
    // The duration scales with the state being left, the start time with the target. From a 2 s
    // clip to a 4 s one, 0.25 and 0.5 give a fade of 0.5 s that starts 2 s into the target.
    begin(li, target, normalized_duration * state_length(li, run.current), normalized_time * state_length(li, target));
}

void Animator::play(std::string_view state, int layer, float normalized_time) {
    int li = find_layer(state, layer, "play");
    if (li < 0) return;
    wake();
    int target = controller->layers[static_cast<size_t>(li)].state_index(state);
    // Here a running transition is dropped, not completed as in cross_fade(). The zero duration
    // then makes the target current at once; a state that is already current starts over at the
    // given time.
    runs_[static_cast<size_t>(li)].next = -1;
    begin(li, target, 0, normalized_time * state_length(li, target));
}

// During a transition this is still the state being left; next_state() gives the one fading in.
// Neither needs catch_up(), since sleep leaves only the times behind, not the choice of state.
// ready() is called before the range check because it may resize runs_.
const std::string& Animator::current_state(int layer) const {
    if (!ready() || layer < 0 || layer >= static_cast<int>(runs_.size())) return empty_name();
    const auto* s = state_at(layer, runs_[static_cast<size_t>(layer)].current);
    return s ? s->name : empty_name();
}

const std::string& Animator::next_state(int layer) const {
    if (!ready() || layer < 0 || layer >= static_cast<int>(runs_.size())) return empty_name();
    const auto* s = state_at(layer, runs_[static_cast<size_t>(layer)].next);
    return s ? s->name : empty_name();
}

bool Animator::is_in_transition(int layer) const {
    if (!ready() || layer < 0 || layer >= static_cast<int>(runs_.size())) return false;
    return runs_[static_cast<size_t>(layer)].next >= 0;
}

float Animator::normalized_time(int layer) const {
    catch_up();
    if (!ready() || layer < 0 || layer >= static_cast<int>(runs_.size())) return 0;
    const LayerRun& run = runs_[static_cast<size_t>(layer)];
    // Not wrapped: 5 s into a looping 2 s clip gives 2.5, the same scale that exit times are
    // compared on.
    return run.time / state_length(layer, run.current);
}

// Whether the transition could fire from the current state, leaving its exit time aside. All
// conditions must match; with none it passes. A transition to the current state is refused, so one
// from any state whose conditions stay true does not restart its target each frame.
bool Animator::may_fire(const AnimatorController::Transition& t, const LayerRun& run) const {
    if (t.to == run.current) return false;
    if (t.from >= 0 && t.from != run.current) return false;
    for (const auto& c : t.when)
        if ((values_[static_cast<size_t>(c.parameter)] != 0) != c.value) return false;
    return true;
}

// A negative exit time means there is none to wait for.
bool Animator::holds(const AnimatorController::Transition& t, const LayerRun& run, int layer) const {
    return may_fire(t, run) && (t.exit_time < 0 || run.time / state_length(layer, run.current) >= t.exit_time);
}

// Whether frames would now do nothing but add to the current states' times. Exit times are left
// out on purpose: a transition waiting only for its exit time will fire just by time passing, so
// it has to keep the animator awake. The other conditions depend on parameters, and set_bool()
// wakes the animator when one changes.
bool Animator::quiet() const {
    for (size_t li = 0; li < runs_.size(); ++li) {
        if (runs_[li].next >= 0) return false;
        for (const auto& t : controller->layers[li].transitions)
            if (may_fire(t, runs_[li])) return false;
    }
    return true;
}

// Adds the game time slept to each layer's current state, as the skipped frames would have: 3 s
// asleep at animator speed 1 and state speed 0.5 adds 1.5 s. Only current states need it, since
// quiet() does not allow sleep during a transition.
void Animator::catch_up() const {
    if (!clock_.asleep() || !ready()) return;  // a new controller found here wakes it instead
    const double span = clock_.take_span() * speed;
    if (span == 0) return;
    for (size_t li = 0; li < runs_.size(); ++li)
        if (const auto* s = state_at(static_cast<int>(li), runs_[li].current))
            runs_[li].time = static_cast<float>(runs_[li].time + span * s->speed);
}

void Animator::on_wake() {
    // Has to run before woken(), because catch_up() does nothing once the clock is no longer
    // asleep. on_disable() keeps the same order before stopped().
    catch_up();
    clock_.woken();
}

void Animator::on_disable() {
    catch_up();
    clock_.stopped();
}

void Animator::on_frame() {
    if (!ready()) return;
    // Scaled by the animator's speed, so that applies to fades as well as clips: at speed 2 a 0.5
    // s transition takes 0.25 s of game time.
    const float dt = clock_.frame_step() * speed;
    for (size_t li = 0; li < runs_.size(); ++li) {
        const int layer = static_cast<int>(li);
        LayerRun& run = runs_[li];
        const auto& transitions = controller->layers[li].transitions;
        // While a transition runs no other is tested; only cross_fade() and play() can cut it
        // short.
        if (run.next < 0) {
            // Any-state transitions first, then the current state's own; one per frame.
            bool fired = false;
            for (int pass = 0; pass < 2 && !fired; ++pass)
                for (const auto& t : transitions) {
                    // Pass 0 takes only transitions with a negative `from`, pass 1 only the
                    // others. Within a pass the first in file order that holds wins. Exit times
                    // are compared with the state's time before this frame's step.
                    if ((t.from < 0) != (pass == 0) || !holds(t, run, layer)) continue;
                    begin(layer, t.to, t.duration, 0);
                    fired = true;
                    break;
                }
        }
        // Comes after the firing, so a transition without duration has already switched and this
        // moves the new state.
        if (const auto* s = state_at(layer, run.current)) run.time += dt * s->speed;
        // Tested again, not an else of the test above, so a transition that has just begun moves
        // in the same frame. With a duration of 0.25 s and steps of 0.1 s, elapsed goes 0.1, 0.2,
        // 0.3 and the third frame finishes it; at state speed 1 the new state then stands at 0.3
        // s.
        if (run.next >= 0) {
            if (const auto* s = state_at(layer, run.next)) run.next_time += dt * s->speed;
            run.elapsed += dt;
            if (run.elapsed >= run.duration) finish_transition(run);
        }
    }
    // Asked after all layers have moved, so a transition finished in this frame is judged by its
    // new current state, whose own transitions may keep the animator awake.
    if (quiet()) {
        clock_.fall_asleep();
        sleep();
    }
}

// Shows layer 0 only; without a controller it is the default pose, Idle at rest. During a
// transition the state being left is the `from` side and the next state the main one, with the
// blend growing from 0 to 1: 0.1 s into a 0.25 s fade gives 0.4.
Pose Animator::pose() const {
    catch_up();
    Pose p;
    if (!ready() || runs_.empty()) return p;
    const LayerRun& run = runs_[0];
    const auto* current = state_at(0, run.current);
    p.from_kind = kind_of(current);
    p.from_phase = phase_in(current, run.time);
    if (run.next >= 0) {
        const auto* next = state_at(0, run.next);
        p.kind = kind_of(next);
        p.phase = phase_in(next, run.next_time);
        p.blend = run.duration > 0 ? std::min(run.elapsed / run.duration, 1.0f) : 1;
    } else {
        // With no transition both sides are the same pose, so mixing them gives that pose.
        p.kind = p.from_kind;
        p.phase = p.from_phase;
        p.blend = 1;
    }
    return p;
}

}  // namespace engine
