/*
 * Runs a parsed script of commands against the game and reports the first one that fails. Text
 * goes through parse_script, which checks command names and argument counts, and the resulting
 * list goes to Harness::run, which hands each command to execute. There, words are resolved to
 * live components, buttons or objects at the moment the command runs, so a target only has to
 * exist by then. Helpers report trouble by throwing CannotRun or ExpectFailed, which run turns
 * into one printed line and an exit code. Game state carries over from one command to the next, so
 * their order matters.
 */
#include "headless/harness.h"

#include "headless/controls.h"

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <regex>
#include <set>

namespace headless {
namespace {

// Commands and how many arguments each takes (min, max).
const std::map<std::string, std::pair<int, int>> kCommands = {
    {"frames", {1, 1}}, {"wait", {1, 1}},     {"tap", {1, 2}},      {"down", {1, 1}},   {"up", {1, 1}},
    {"slide", {2, 2}},  {"axis", {2, 2}},     {"look", {2, 2}},     {"move", {2, 2}},   {"pref", {2, 2}},
    {"set", {2, 2}},    {"teleport", {4, 4}}, {"hit", {1, 2}},      {"damage", {1, 1}}, {"expect", {2, 4}},
    {"dump", {0, 0}},
};
// Commands whose systems are not part of the game yet.
const std::set<std::string> kNotYet = {};

// Thrown when a command cannot be carried out at all, such as an unknown component or a bad
// number. It is kept apart from ExpectFailed so that run can return kScriptCannotRun instead of
// kScriptFailed.
struct CannotRun {
    std::string message;
};
// Thrown when an `expect` was evaluated and did not hold. Both sides are already formatted as text
// for the message.
struct ExpectFailed {
    std::string expected;
    std::string found;
};

// Appends to c.words and c.quoted in step, so both have the same length and quoted[i] describes
// words[i]. For example, `expect text A.b "x y" # note` gives four words, with only the last one
// marked as quoted. A blank or comment line gives no words and still succeeds.
bool split_line(const std::string& line, Command& c, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
        } else if (ch == '#') {
            // A comment starts only where a new word could. The bare word loop below does not stop
            // at '#', so `a#b` stays one word.
            break;
        } else if (ch == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
            // An empty pair of quotes still adds a word, which lets a script pass or expect an
            // empty text.
            c.words.push_back(word);
            c.quoted.push_back(true);
        } else {
            // A quote also ends a bare word, so `a"b"` gives two words, the second one quoted.
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
            c.words.push_back(line.substr(start, i - start));
            c.quoted.push_back(false);
        }
    }
    return true;
}

// strtod stops at the first character it cannot use, so comparing end with the end of the string
// refuses trailing text such as "5px". The isfinite test refuses "nan", "inf" and values that
// overflow, such as 1e999.
bool parse_number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parse_int(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not reset it on success, so an old
    // value left there would make a good number fail.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return end == s.c_str() + s.size() && errno == 0;
}

// Index 0 is the command itself, so i = 1 is its first argument. A missing word is reported as an
// empty one instead of being read past the end.
double number_arg(const Command& c, std::size_t i, const char* what) {
    double v;
    if (i >= c.words.size() || !parse_number(c.words[i], v))
        throw CannotRun{std::string(what) + " must be a number, found '" + (i < c.words.size() ? c.words[i] : "") + "'"};
    return v;
}

constexpr long long kMaxHits = 10000;  // hits one `hit` command may ask for

// Stricter than number_arg: "3.0" is refused here because strtoll stops at the dot.
long long int_arg(const Command& c, std::size_t i, const char* what) {
    long long v;
    if (i >= c.words.size() || !parse_int(c.words[i], v))
        throw CannotRun{std::string(what) + " must be an integer, found '" + (i < c.words.size() ? c.words[i] : "") + "'"};
    return v;
}

// A script word as a value: quoted words are strings; true/false, numbers, else strings.
nlohmann::json value_of(const std::string& word, bool quoted) {
    // Quoting forces a string: "5" in quotes stays text, while a bare 5 becomes a number. Integers
    // are tried before doubles so that 3 stays an integer in JSON and only words like 3.5 become
    // floating point.
    if (quoted) return word;
    if (word == "true") return true;
    if (word == "false") return false;
    long long i;
    if (parse_int(word, i)) return i;
    double d;
    if (parse_number(word, d)) return d;
    return word;
}

// Strings are shown between quotes but without JSON escaping, so a message has the text just as
// the game holds it.
std::string show(const nlohmann::json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump(); }

bool is_op(const std::string& w) { return w == "=" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">="; }

// The operator of `expect pref|value NAME [OP] VALUE` ("=" when left out) and where the value is.
std::pair<std::string, std::size_t> comparison(const Command& c, const char* usage) {
    // Five words mean that an operator was given: in `expect pref KEY >= 3` the operator is word 3
    // and the value word 4. With four words the value is word 3 and the operator is "=". With
    // three there is no value, which the bounds check below turns into the usage message.
    std::string op = c.words.size() == 5 ? c.words[3] : "=";
    std::size_t at = c.words.size() == 5 ? 4 : 3;
    if (!is_op(op) || at >= c.words.size()) throw CannotRun{usage};
    return {op, at};
}

// Compares found with wanted by op; numbers with a small tolerance for float fields.
bool compare(const nlohmann::json& found, const std::string& op, const nlohmann::json& wanted) {
    if (found.is_number() && wanted.is_number()) {
        double a = found.get<double>(), b = wanted.get<double>();
        // The tolerance grows with the wanted value but never drops below 1e-5: wanting 200 allows
        // a difference of 0.002, and wanting 0.5 allows 0.00001. Without the floor, a wanted 0
        // would accept only an exact 0.
        bool eq = std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b));
        if (op == "=") return eq;
        if (op == "!=") return !eq;
        // Values within the tolerance count as equal for every operator, so the strict comparisons
        // exclude them. Exactly one of <, = and > holds for a pair of finite numbers.
        if (op == "<") return a < b && !eq;
        if (op == "<=") return a < b || eq;
        if (op == ">") return a > b && !eq;
        return a > b || eq;
    }
    // From here at least one side is not a number. A number and a string are simply unequal, so
    // expecting a quoted "5" of a numeric field fails rather than converting it.
    if (op != "=" && op != "!=") throw CannotRun{"'" + op + "' compares numbers only"};
    bool eq = found == wanted;
    return op == "=" ? eq : !eq;
}

}  // namespace

// Argument values and targets are not looked at here; they are checked when the command executes.
// On failure, out keeps the commands read before the bad line, so callers must go by the return
// value.
bool parse_script(const std::string& text, std::vector<Command>& out, std::string& error) {
    out.clear();
    std::size_t pos = 0;
    int number = 0;
    // The test is <= so that a last line without a newline, and an empty text, still get one pass.
    // Setting pos to size + 1 is what ends the loop: for "a\nb", pos goes 0, 2, 4.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        ++number;
        Command c;
        c.line = number;
        c.text = line;
        std::string why;
        if (!split_line(line, c, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (c.words.empty()) continue;
        auto it = kCommands.find(c.words[0]);
        if (it == kCommands.end()) {
            error = "line " + std::to_string(number) + ": unknown command '" + c.words[0] + "'";
            return false;
        }
        // The command word is not an argument: `tap A.b x` has three words and two arguments, the
        // most that tap takes.
        int args = static_cast<int>(c.words.size()) - 1;
        if (args < it->second.first || args > it->second.second) {
            error = "line " + std::to_string(number) + ": '" + c.words[0] + "' takes " +
                    (it->second.first == it->second.second
                         ? std::to_string(it->second.first)
                         : std::to_string(it->second.first) + " to " + std::to_string(it->second.second)) +
                    " arguments";
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

Harness::Harness(engine::Engine& engine, float frame_time, std::ostream& out)
    : engine_(engine), frame_time_(frame_time), out_(out) {}

namespace {

// A script's Component.member once looked up. After resolve, component and type are both set;
// whether the member exists is left to the code that uses it.
struct Target {
    engine::Component* component = nullptr;
    const engine::TypeInfo* type = nullptr;
    std::string member;
};

// Splits at the first dot, so "A.b.c" means component A and member "b.c". An empty part on either
// side of the dot is refused. It needs only the type registry, not a component in the scene, which
// is why `set` and `expect value` can use it for static fields.
const engine::TypeInfo& type_named(const std::string& target_text, std::string& member) {
    auto dot = target_text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target_text.size())
        throw CannotRun{"target '" + target_text + "' is not Component.member"};
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(target_text.substr(0, dot));
    if (!type) throw CannotRun{"unknown component '" + target_text.substr(0, dot) + "'"};
    member = target_text.substr(dot + 1);
    return *type;
}

Target resolve(engine::Engine& e, const std::string& target_text) {
    Target t;
    t.type = &type_named(target_text, t.member);
    // A script names a type, not an object, so when several components share that type, the
    // scene's own search decides which one is used.
    t.component = e.scene().find_component(*t.type);
    if (!t.component) throw CannotRun{"no enabled " + t.type->name + " in scene '" + e.active_scene_name() + "'"};
    return t;
}

// The object a reference field of the target refers to.
engine::SceneObject& referred(const Target& t) {
    // The field's `referred` function is empty for fields that hold no reference, so it has to be
    // tested before it is called.
    const engine::FieldInfo* f = t.type->field(t.member);
    if (!f) throw CannotRun{t.type->name + " has no field '" + t.member + "'"};
    if (!f->referred) throw CannotRun{t.type->name + "." + t.member + " does not refer to an object"};
    engine::SceneObject* o = f->referred(*t.component);
    // A field can still point at an object that is already marked as destroyed. That counts as no
    // reference, so callers can use the result without checking it again.
    if (!o || o->is_destroyed()) throw CannotRun{t.type->name + "." + t.member + " refers to nothing"};
    return *o;
}

// The active button bound to the target's handler (with this argument, when given), or the
// button on the object a field refers to.
engine::Button& button_for(engine::Engine& e, const Target& t, const std::string* arg) {
    // Handlers are looked up before fields, so a member name that is both is taken as a handler.
    // The argument narrows the search among bound buttons and plays no part when the target is a
    // field.
    if (t.type->handler(t.member)) {
        if (engine::Button* b = button_bound_to(e.scene(), *t.component, t.member, arg)) return *b;
        throw CannotRun{"no button on screen is bound to " + t.type->name + "." + t.member +
                        (arg ? " with " + *arg : std::string())};
    }
    engine::SceneObject& o = referred(t);
    auto* b = o.get_component<engine::Button>();
    if (!b) throw CannotRun{"'" + o.name() + "' is not a button"};
    if (!on_screen(*b)) throw CannotRun{"button '" + o.name() + "' is not on screen"};
    return *b;
}

// The first enabled component of type T, or a script that cannot run.
template <typename T>
T& first_enabled(engine::Engine& e, const char* what) {
    T* c = e.scene().find_component<T>();
    if (!c) throw CannotRun{std::string("no enabled ") + what + " in scene '" + e.active_scene_name() + "'"};
    return *c;
}

// The gun the player holds: the first enabled holder's current gun, else the first enabled gun.
kit::Weapon& current_weapon(engine::Engine& e) {
    // A holder whose current gun is missing or disabled does not end the search; the scene's own
    // weapon search below is then tried.
    if (auto* holder = e.scene().find_component<kit::WeaponHolder>())
        if (kit::Weapon* w = holder->current(); w && w->is_enabled()) return *w;
    if (auto* w = e.scene().find_component<kit::Weapon>()) return *w;
    throw CannotRun{"no weapon in hand in scene '" + e.active_scene_name() + "'"};
}

// The object `hit WHO` aims at: a scene object by name, or the nearest active animal to the
// player (`@animal`), or the nearest one that counts towards the kill target (`@target`).
engine::SceneObject& hit_target(engine::Engine& e, const std::string& who) {
    if (who != "@animal" && who != "@target") {
        engine::SceneObject* o = e.scene().find(who);
        if (!o) throw CannotRun{"no active object named '" + who + "'"};
        return *o;
    }
    // Distance is measured from the player's body, or from the weapon holder in a scene that has
    // no body.
    engine::SceneObject* player = nullptr;
    if (auto* body = e.scene().find_component<kit::PlayerBody>()) player = &body->object();
    else if (auto* holder = e.scene().find_component<kit::WeaponHolder>()) player = &holder->object();
    if (!player) throw CannotRun{"no player in scene '" + e.active_scene_name() + "' to find the nearest animal from"};
    const glm::vec3 from = player->transform().position();
    engine::SceneObject* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (engine::SceneObject* o : e.scene().find_all_with_tag("Animal")) {
        // When no counts_for_target hook is installed there is nothing to filter by, so `@target`
        // picks the same animal as `@animal`.
        if (who == "@target" && kit::WeaponHooks::counts_for_target && !kit::WeaponHooks::counts_for_target(*o)) continue;
        float d = glm::length(o->transform().position() - from);
        // Starting from infinity makes the first candidate win at first, and the strict test keeps
        // the earlier one when two are equally far.
        if (d < best_d) {
            best_d = d;
            best = o;
        }
    }
    if (!best)
        throw CannotRun{std::string("no active animal") + (who == "@target" ? " that counts towards the kill target" : "") +
                        " in scene '" + e.active_scene_name() + "'"};
    return *best;
}

}  // namespace

// Load errors are checked after each frame because a scene change may happen inside one. Stopping
// there keeps later commands from running against a scene that never started. A count of 0 runs
// nothing.
void Harness::frames(long n) {
    for (long i = 0; i < n; ++i) {
        engine_.frame(frame_time_);
        if (!engine_.last_load_error().empty()) throw CannotRun{"scene not started: " + engine_.last_load_error()};
        if (after_frame) after_frame();
    }
}

int Harness::run(const std::vector<Command>& commands) {
    // Clearing the captured log first means that `expect log` cannot be met by a line from before
    // this script.
    engine::log::clear_capture();
    for (const Command& c : commands) {
        // The first failure ends the script, as later commands would build on a state that was not
        // reached. Only the two script exceptions are caught; others pass through to the caller.
        try {
            execute(c);
        } catch (const CannotRun& e) {
            out_ << "line " << c.line << ": " << c.text << ": cannot run: " << e.message << "\n";
            return kScriptCannotRun;
        } catch (const ExpectFailed& e) {
            out_ << "line " << c.line << ": " << c.text << ": expected " << e.expected << ", found " << e.found << "\n";
            return kScriptFailed;
        }
    }
    out_.flush();
    return kScriptPassed;
}

int Harness::execute(const Command& c) {
    const std::string& verb = c.words[0];
    const auto& w = c.words;
    if (kNotYet.count(verb)) throw CannotRun{"'" + verb + "' is not available yet: the game has nothing it drives"};

    if (verb == "frames") {
        long long n = int_arg(c, 1, "the frame count");
        if (n < 0) throw CannotRun{"the frame count must not be negative"};
        frames(static_cast<long>(n));
    } else if (verb == "wait") {
        double s = number_arg(c, 1, "the wait");
        if (s < 0) throw CannotRun{"the wait must not be negative"};
        // Rounds up so that at least the time asked for goes by: with 0.25-second frames, a wait
        // of 0.6 is 2.4 frames and runs 3. The small subtraction stops rounding noise just above a
        // whole number from adding a frame. A wait of 0 runs none.
        const double n = std::ceil(s / frame_time_ - 1e-9);
        // Past this the frame count does not fit a long (and would never end anyway).
        if (!(n < static_cast<double>(std::numeric_limits<long>::max()))) throw CannotRun{"the wait is too long"};
        frames(static_cast<long>(n));
    } else if (verb == "tap") {
        Target t = resolve(engine_, w[1]);
        engine::Button& b = button_for(engine_, t, w.size() > 2 ? &w[2] : nullptr);
        // A caller can install its own way of tapping, which returns an empty string on success or
        // the reason it failed. Without one, press and release follow each other directly, with no
        // frame in between.
        if (tap_button) {
            if (std::string why = tap_button(b); !why.empty()) throw CannotRun{why};
        } else {
            b.pointer_down();
            b.pointer_up(true);
        }
    } else if (verb == "down") {
        // The button stays pressed after this command, so `frames` or `wait` before the matching
        // `up` plays out a long press.
        Target t = resolve(engine_, w[1]);
        button_for(engine_, t, nullptr).pointer_down();
    } else if (verb == "up") {
        Target t = resolve(engine_, w[1]);
        engine::Button& b = button_for(engine_, t, nullptr);
        // The button is looked up afresh, so it may not be the one that `down` pressed. Without
        // this test, an `up` with no press before it would pass unnoticed.
        if (!b.pressed()) throw CannotRun{"button '" + b.object().name() + "' is not held down"};
        b.pointer_up(true);
    } else if (verb == "slide") {
        Target t = resolve(engine_, w[1]);
        engine::SceneObject& o = referred(t);
        auto* s = o.get_component<engine::Slider>();
        if (!s) throw CannotRun{"'" + o.name() + "' is not a slider"};
        if (!s->is_enabled() || !s->interactable) throw CannotRun{"slider '" + o.name() + "' is not on screen"};
        s->set_value(static_cast<float>(number_arg(c, 2, "the slider value")));
    } else if (verb == "axis") {
        engine::VirtualAxes::hold(w[1], static_cast<float>(number_arg(c, 2, "the axis value")));
    } else if (verb == "look" || verb == "move") {
        // The component is found before the numbers are read, so with no enabled PlayerInput that
        // is the error reported, even if the numbers are bad too.
        auto& input = first_enabled<kit::PlayerInput>(engine_, "PlayerInput");
        glm::vec2 v(static_cast<float>(number_arg(c, 1, "x")), static_cast<float>(number_arg(c, 2, "y")));
        // The look input is this frame's only (the input clears it after the frame); the
        // movement input is held until changed.
        (verb == "look" ? input.look : input.move) = v;
    } else if (verb == "damage") {
        auto& body = first_enabled<kit::PlayerBody>(engine_, "PlayerBody");
        body.apply_damage(static_cast<float>(number_arg(c, 1, "the damage")));
    } else if (verb == "hit") {
        long long n = w.size() > 2 ? int_arg(c, 2, "the hit count") : 1;
        if (n < 0) throw CannotRun{"the hit count must not be negative"};
        // Every hit runs the gun's hit step; no animal needs more than a few dozen.
        if (n > kMaxHits) throw CannotRun{"the hit count must be at most " + std::to_string(kMaxHits)};
        // Weapon and target are chosen once, before the loop, so all n hits go to the same object
        // even if an early one kills it. A count of 0 still makes these lookups and fails if
        // either finds nothing.
        kit::Weapon& weapon = current_weapon(engine_);
        engine::SceneObject& target = hit_target(engine_, w[1]);
        // One hit as a bullet from the view would make it: at the object's position, facing up.
        engine::RaycastHit hit;
        hit.object = &target;
        hit.collider = target.get_component<engine::Collider>();
        hit.point = target.transform().position();
        hit.normal = glm::vec3(0, 1, 0);
        engine::SceneObject* eye = engine_.scene().find("Main Camera");
        // Distance and direction are measured from the main camera, or from the weapon when the
        // scene has none.
        glm::vec3 origin = (eye ? eye->transform() : weapon.transform()).position();
        glm::vec3 to = hit.point - origin;
        hit.distance = glm::length(to);
        // Dividing by a length near zero would give a meaningless or NaN direction, so a target at
        // the origin point gets a fixed one along +z.
        glm::vec3 direction = hit.distance > 1e-6f ? to / hit.distance : glm::vec3(0, 0, 1);
        for (long long i = 0; i < n; ++i) weapon.handle_hit(hit, direction);
    } else if (verb == "pref") {
        // The value is read as 64 bits and then checked, so 3000000000 is refused instead of
        // wrapping to a negative number.
        long long v = int_arg(c, 2, "the stored value");
        if (v < INT32_MIN || v > INT32_MAX) throw CannotRun{"the stored value must fit 32 bits"};
        engine_.prefs().set_int(w[1], static_cast<int>(v));
    } else if (verb == "set") {
        std::string member;
        const engine::TypeInfo& type = type_named(w[1], member);
        // Only static fields can be set, so the command works even when no such component is in
        // the scene.
        const engine::StaticFieldInfo* f = type.static_field(member);
        if (!f) throw CannotRun{type.name + " has no shared field '" + member + "'"};
        // A field's setter may ask the context to look up an object by id. A script has no such
        // ids, so this context refuses, and the catch below turns that into CannotRun.
        struct NoRefs : engine::FieldContext {
            engine::SceneObject& object(const std::string& id) override {
                throw engine::FieldError("no references here ('" + id + "')");
            }
        } ctx;
        try {
            f->set(value_of(w[2], c.quoted[2]), ctx);
        } catch (const engine::FieldError& e) {
            throw CannotRun{w[1] + ": " + e.what()};
        }
    } else if (verb == "teleport") {
        engine::SceneObject* o = engine_.scene().find(w[1], true);
        if (!o) throw CannotRun{"no object named '" + w[1] + "'"};
        o->transform().set_position({number_arg(c, 2, "x"), number_arg(c, 3, "y"), number_arg(c, 4, "z")});
    } else if (verb == "dump") {
        out_ << dump() << "\n";
    } else if (verb == "expect") {
        // The command table only guarantees two to four arguments, so w[2] exists but anything
        // beyond it does not. Each kind of expectation checks its own count before reading
        // further.
        const std::string& what = w[1];
        if (what == "text") {
            if (w.size() < 4) throw CannotRun{"expect text TARGET \"TEXT\" (or ~ \"REGEX\")"};
            Target t = resolve(engine_, w[2]);
            engine::SceneObject& o = referred(t);
            auto* text = o.get_component<engine::Text>();
            if (!text) throw CannotRun{"'" + o.name() + "' has no text"};
            // Only a bare ~ is the operator. A quoted "~" is compared as ordinary text.
            if (w[3] == "~" && !c.quoted[3]) {
                if (w.size() != 5) throw CannotRun{"expect text TARGET ~ \"REGEX\""};
                std::regex re;
                try {
                    re = std::regex(w[4]);
                } catch (const std::regex_error&) {
                    throw CannotRun{"bad regular expression"};
                }
                // regex_match needs the whole text to match: "Level" does not match the text
                // "Level 3", but "Level.*" does.
                if (!std::regex_match(text->text, re)) throw ExpectFailed{"text matching /" + w[4] + "/", show(text->text)};
            } else {
                if (w.size() != 4) throw CannotRun{"expect text TARGET \"TEXT\""};
                if (text->text != w[3]) throw ExpectFailed{show(w[3]), show(text->text)};
            }
        } else if (what == "active") {
            if (w.size() != 4 || (w[3] != "true" && w[3] != "false"))
                throw CannotRun{"expect active TARGET|NAME true|false"};
            engine::SceneObject* o = nullptr;
            std::string member;
            auto dot = w[2].find('.');
            // A dot alone does not make a target, since object names may contain one. Only when
            // the part before the first dot is a registered component type is the word read as
            // Component.member.
            if (dot != std::string::npos && engine::TypeRegistry::instance().find(w[2].substr(0, dot))) {
                o = &referred(resolve(engine_, w[2]));
            } else {
                // An inactive object has to be found too, or expecting `false` by name could not
                // succeed; hence the second argument.
                o = engine_.scene().find(w[2], true);
                if (!o) throw CannotRun{"no object named '" + w[2] + "'"};
            }
            bool want = w[3] == "true";
            if (o->active_in_hierarchy() != want)
                throw ExpectFailed{want ? "active" : "inactive", o->active_in_hierarchy() ? "active" : "inactive"};
        } else if (what == "pref") {
            auto [op, vi] = comparison(c, "expect pref KEY [OP] INT");
            long long want = int_arg(c, vi, "the expected value");
            int found = engine_.prefs().get_int(w[2]);
            if (!compare(found, op, want)) throw ExpectFailed{w[2] + " " + op + " " + std::to_string(want), std::to_string(found)};
        } else if (what == "value") {
            auto [op, vi] = comparison(c, "expect value NAME [OP] VALUE");
            nlohmann::json want = value_of(w[vi], c.quoted[vi]);
            nlohmann::json found;
            const std::string& name = w[2];
            // `scene` and `timescale` have no dot, so they cannot clash with a Component.member
            // target.
            if (name == "scene") {
                found = engine_.active_scene_name();
            } else if (name == "timescale") {
                found = engine_.time().time_scale;
            } else {
                std::string member;
                const engine::TypeInfo& type = type_named(name, member);
                // Static fields come first because they can be read with no component in the
                // scene. Only an instance field goes on to resolve, which needs an enabled one.
                if (const engine::StaticFieldInfo* sf = type.static_field(member)) {
                    found = sf->get();  // enums read as their member's name
                } else {
                    Target t = resolve(engine_, name);
                    const engine::FieldInfo* f = t.type->field(t.member);
                    if (!f) throw CannotRun{t.type->name + " has no field '" + t.member + "'"};
                    // A field that refers to an object has no plain value to compare, so it stands
                    // for the value of the slider on that object.
                    if (f->referred) {
                        engine::SceneObject& o = referred(t);
                        auto* s = o.get_component<engine::Slider>();
                        if (!s) throw CannotRun{"'" + o.name() + "' is not a slider"};
                        found = s->value;
                    } else {
                        found = f->get(*t.component);
                    }
                }
            }
            if (!compare(found, op, want)) throw ExpectFailed{name + " " + op + " " + show(want), show(found)};
        } else if (what == "log") {
            if (w.size() != 3) throw CannotRun{"expect log \"TEXT\""};
            if (!engine::log::was_logged(w[2])) throw ExpectFailed{"a log line " + show(w[2]), "none"};
        } else {
            throw CannotRun{"unknown expectation '" + what + "'"};
        }
    }
    // Failures leave by exception, so reaching this line means that the command succeeded.
    return kScriptPassed;
}

namespace {
// Writes a binding's argument as a script word, so that a dumped handler has the same form as the
// arguments of `tap`. Numbers go through JSON to get a short form, 0.5 rather than 0.500000.
std::string arg_text(const engine::Binding& b) {
    switch (b.handler->arg) {
        case engine::HandlerArg::String: return b.arg.text;
        case engine::HandlerArg::Int: return std::to_string(b.arg.as_int());
        case engine::HandlerArg::Bool: return b.arg.as_bool() ? "true" : "false";
        default: return nlohmann::json(b.arg.number).dump();
    }
}
}  // namespace

// Returns the state as JSON on a single line. Each component type that has static fields gets its
// own key beside `scene` and `time`, with the fields inside it.
std::string Harness::dump() const {
    nlohmann::json j;
    j["scene"] = engine_.active_scene_name();
    j["time"] = engine_.time().time;
    j["frame"] = engine_.time().frame_count;
    j["timescale"] = engine_.time().time_scale;
    for (const auto& type : engine::TypeRegistry::instance().types())
        for (const auto& f : type->static_fields) j[type->name][f.name] = f.get();
    // Created empty up front, like the two arrays below, so that the key is present even when
    // there is nothing to list.
    j["prefs"] = nlohmann::json::object();
    for (const auto& [key, value] : engine_.prefs().all_ints()) j["prefs"][key] = value;
    j["texts"] = nlohmann::json::array();
    j["buttons"] = nlohmann::json::array();
    for (const auto& o : engine_.scene().objects()) {
        if (!o->active_in_hierarchy()) continue;
        if (auto* t = o->get_component<engine::Text>(); t && t->is_enabled())
            j["texts"].push_back({{"object", o->name()}, {"text", t->text}});
        // Uses the same on_screen test as button_for does for a field target, so hidden buttons
        // are left out.
        if (auto* b = o->get_component<engine::Button>(); b && on_screen(*b)) {
            // Gathers the bindings of all three pointer events into one list. Those without a
            // target or handler are skipped, because the names and arg_text read through both
            // pointers.
            nlohmann::json handlers = nlohmann::json::array();
            for (const auto* list : {&b->on_pointer_down, &b->on_pointer_up, &b->on_click})
                for (const engine::Binding& bind : *list)
                    if (bind.target && bind.handler)
                        handlers.push_back(bind.target->type()->name + "." + bind.handler->name +
                                           (bind.has_arg ? " " + arg_text(bind) : std::string()));
            j["buttons"].push_back({{"object", o->name()}, {"handlers", handlers}});
        }
    }
    return j.dump();
}

}  // namespace headless
