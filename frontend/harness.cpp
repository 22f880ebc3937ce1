/*
 * Runs scripted commands against the engine and reports why a script stops. parse_script() splits
 * the text into Command records and checks each name and argument count against the kCommands
 * table. begin() takes the parsed list, and step() runs commands until one queues frames, then
 * advances the engine one frame per call. Command functions act on the game through pointer input,
 * components or the store, while expectation functions read its state and compare. Either kind
 * stops the script by throwing CannotRun or ExpectFailed, which run_command() turns into an output
 * line and a result code. The functions index a command's words directly, so commands must come
 * from parse_script().
 */
#include "frontend/harness.h"

#include "frontend/controls.h"
#include "frontend/look_settings.h"

#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "game/ads/networks.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/game_rules.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <limits>
#include <ostream>
#include <regex>

namespace ads = game::ads;

namespace frontend {
namespace {

constexpr double kFractionTolerance = 1e-4;  // absolute, for numbers that are not whole
constexpr double kPositionTolerance = 0.05;  // m, `expect position` when none is given
constexpr int kFingerPointer = 2000;         // the script's fingers, apart from taps, the mouse and the window's

// Thrown when a command makes no sense in the current state or its words are wrong. run_command()
// reports it with kScriptCannotRun, apart from an expectation that was checked and did not hold.
struct CannotRun {
    std::string message;
};
// Thrown when an expectation was evaluated and is false. Both texts go into the line "expected
// ..., found ..." and the code becomes kScriptFailed.
struct ExpectFailed {
    std::string expected;
    std::string found;
};

// ---- reading a script ----

// The length of the UTF-8 sequence at s[i] (as JSON and the log accept it: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0 for a bad byte.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    // Plain char may be signed, in which case a byte such as 0xC3 would be negative and miss the
    // range tests below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    // The usual range is narrowed for four lead bytes. After 0xE0 or 0xF0 a low second byte would
    // be an overlong form, after 0xED a high one would be a surrogate, and after 0xF4 a high one
    // would pass U+10FFFF. For example C3 A9 has length 2, while E0 80 80 gives 0.
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // 0xC0 and 0xC1 are left out as lead bytes because they could only begin overlong forms; they
    // fall through to the final 0.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is bad, and this test must come before the reads
    // of the following bytes.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// The position of the first byte that is not UTF-8 text, or npos.
std::size_t bad_byte(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

// Appends the line's words to c.words and, in step with it, whether each was quoted to c.quoted;
// the two must stay the same length because later code reads them by the same index. Blanks
// separate words, and an empty "" counts as a word. On false, `c` may hold the words read so far.
bool split_line(const std::string& line, Command& c, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
        } else if (ch == '#') {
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
            c.words.push_back(word);
            c.quoted.push_back(true);
        } else {
            // An opening quote also ends a bare word, so `ab"cd"` gives two words, ab and a quoted
            // cd.
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
            c.words.push_back(line.substr(start, i - start));
            c.quoted.push_back(false);
        }
    }
    // Names, keys and texts go on to the store, the scene and JSON: only text gets there.
    for (const std::string& w : c.words)
        if (const std::size_t at = bad_byte(w); at != std::string_view::npos) {
            error = fmt::format("byte 0x{:02x} in '{}' is not UTF-8 text", static_cast<unsigned char>(w[at]),
                                w.substr(0, at));
            return false;
        }
    return true;
}

// ---- arguments ----

bool parse_number(const std::string& s, double& out) {
    // The whole word must be consumed and the result finite: "1.5x", "inf", "nan" and the
    // overflowing "1e999" are all refused.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parse_int(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared first. Out of range it
    // returns a clamped number with errno set, which the last test refuses; "1e3" fails because
    // reading stops at the 'e'.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return end == s.c_str() + s.size() && errno == 0;
}

// Reads word `i` as a number or stops the script, with `what` naming the argument in the message.
// An index past the last word is reported as an empty one, so optional arguments need a size check
// by the caller.
double number_arg(const Command& c, std::size_t i, const char* what) {
    double v;
    if (i >= c.words.size() || !parse_number(c.words[i], v))
        throw CannotRun{std::string(what) + " must be a number, found '" + (i < c.words.size() ? c.words[i] : "") +
                        "'"};
    return v;
}

constexpr long long kMaxHits = 10000;  // hits one `hit` command may ask for

long long int_arg(const Command& c, std::size_t i, const char* what) {
    long long v;
    if (i >= c.words.size() || !parse_int(c.words[i], v))
        throw CannotRun{std::string(what) + " must be an integer, found '" + (i < c.words.size() ? c.words[i] : "") +
                        "'"};
    return v;
}

// A script word as a value: quoted words are strings; true/false, numbers, else strings.
nlohmann::json value_of(const std::string& word, bool quoted) {
    // The order of the tests fixes the type: 3 is an integer, 3.5 a floating number, and an
    // integer too large for long long falls through to a floating number. Quoting is the way to
    // get the string "3" or "true".
    if (quoted) return word;
    if (word == "true") return true;
    if (word == "false") return false;
    long long i;
    if (parse_int(word, i)) return i;
    double d;
    if (parse_number(word, d)) return d;
    return word;
}

// JSON text that survives any bytes (a store written by another program may hold keys
// that are not UTF-8): bad bytes show as U+FFFD.
std::string json_text(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Strings are shown between quotes without JSON escaping, so a message holds the text as it is;
// other values are shown as compact JSON.
std::string show(const nlohmann::json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : json_text(j); }

std::string show(glm::vec3 v) { return fmt::format("({:g}, {:g}, {:g})", v.x, v.y, v.z); }

bool is_op(const std::string& w) { return w == "=" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">="; }

// The `[OP] VALUE` that ends a comparing expectation, its value at `at` or `at + 1`.
struct Comparison {
    std::string op;
    std::size_t value;  // the index of the value's word
};
Comparison comparison(const Command& c, std::size_t at, std::string_view usage) {
    // With `at` 3, `expect pref KEY 5` has four words and gives "=" with the value at 3; `expect
    // pref KEY >= 5` has five and gives ">=" with the value at 4. The size is tested before
    // words[at] is read, and a quoted operator is not taken as one.
    if (c.words.size() == at + 1) return {"=", at};
    if (c.words.size() != at + 2 || !is_op(c.words[at]) || c.quoted[at]) throw CannotRun{std::string(usage)};
    return {c.words[at], at + 1};
}

bool whole(double v) { return std::floor(v) == v; }

// Compares found with wanted by op. Whole numbers compare exactly; when either side has a
// fraction (a float field, a distance) they are equal within kFractionTolerance.
bool compare(const nlohmann::json& found, const std::string& op, const nlohmann::json& wanted) {
    if (found.is_number() && wanted.is_number()) {
        const double a = found.get<double>(), b = wanted.get<double>();
        // Equality is settled first and the orderings are built on it, so a value within the
        // tolerance is never also less or greater. Found 0.99995 against wanted 1 differs by
        // 0.00005: "=" and "<=" hold, "<" does not. With 3 against 4 both are whole and no
        // tolerance applies.
        const bool eq = whole(a) && whole(b) ? a == b : std::fabs(a - b) <= kFractionTolerance;
        if (op == "=") return eq;
        if (op == "!=") return !eq;
        if (op == "<") return a < b && !eq;
        if (op == "<=") return a < b || eq;
        if (op == ">") return a > b && !eq;
        return a > b || eq;
    }
    if (op != "=" && op != "!=") throw CannotRun{"'" + op + "' compares numbers only"};
    // Values of different kinds, such as a string against a number, are simply unequal: "=" fails
    // and "!=" holds.
    bool eq = found == wanted;
    return op == "=" ? eq : !eq;
}

// ---- what the words name ----

struct Target {
    // resolve() fills both pointers or throws, so functions given a Target use them without a null
    // check.
    engine::Component* component = nullptr;
    const engine::TypeInfo* type = nullptr;
    std::string member;
};

const engine::TypeInfo& type_named(const std::string& target_text, std::string& member) {
    // The text is split at the first dot, so "A.b.c" means type A and member "b.c". Both sides
    // must be non-empty: ".x" and "x." are refused. Only the type registry is consulted here, so
    // this works for a type with no component in the scene.
    auto dot = target_text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target_text.size())
        throw CannotRun{"target '" + target_text + "' is not Component.member"};
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(target_text.substr(0, dot));
    if (!type) throw CannotRun{"unknown component '" + target_text.substr(0, dot) + "'"};
    member = target_text.substr(dot + 1);
    return *type;
}

// Adds the live component to what type_named() finds. Nothing enabled of that type stops the
// script, so any command built on this needs the right scene to be running already.
Target resolve(engine::Engine& e, const std::string& target_text) {
    Target t;
    t.type = &type_named(target_text, t.member);
    t.component = e.scene().find_component(*t.type);
    if (!t.component) throw CannotRun{"no enabled " + t.type->name + " in scene '" + e.active_scene_name() + "'"};
    return t;
}

// The object a reference field of the target refers to.
engine::SceneObject& referred(const Target& t) {
    const engine::FieldInfo* f = t.type->field(t.member);
    if (!f) throw CannotRun{t.type->name + " has no field '" + t.member + "'"};
    // Three different failures are told apart: no such field, a field that holds a plain value,
    // and a reference that is empty or points at a destroyed object.
    if (!f->referred) throw CannotRun{t.type->name + "." + t.member + " does not refer to an object"};
    engine::SceneObject* o = f->referred(*t.component);
    if (!o || o->is_destroyed()) throw CannotRun{t.type->name + "." + t.member + " refers to nothing"};
    return *o;
}

// TARGET|NAME: the object a field refers to, when the word starts with a component's
// name, else the first object (active or not) of that name.
engine::SceneObject& target_or_named(engine::Engine& e, const std::string& word) {
    auto dot = word.find('.');
    // A dot alone does not make the word a target: when the part before it is no registered type,
    // the whole word is looked up as an object name. When it is a registered type, a failure in
    // resolve() or referred() stops the script, with no second try by name.
    if (dot != std::string::npos && engine::TypeRegistry::instance().find(word.substr(0, dot)))
        return referred(resolve(e, word));
    engine::SceneObject* o = e.scene().find(word, true);
    if (!o) throw CannotRun{"no object named '" + word + "'"};
    return *o;
}

// The first active object of that name.
engine::SceneObject& active_named(engine::Engine& e, const std::string& name) {
    engine::SceneObject* o = e.scene().find(name);
    if (!o) throw CannotRun{"no active object named '" + name + "'"};
    return *o;
}

// The active button bound to the target's handler (with this argument, when given), or the
// button on the object a field refers to. Of several bound to the handler, one a finger
// can press is taken; when none can be, the script cannot run, saying what is in the way.
engine::Button& pressable_button(engine::Engine& e, const Target& t, const std::string* arg) {
    engine::Button* b = nullptr;
    // A member that is a handler is searched for among the buttons bound to it; any other name is
    // treated as a reference field and must lead to an object carrying a button.
    if (t.type->handler(t.member)) {
        std::vector<engine::Button*> bound;
        buttons_bound_to(e.scene(), *t.component, t.member, arg, bound);
        if (bound.empty())
            throw CannotRun{"no button on screen is bound to " + t.type->name + "." + t.member +
                            (arg ? " with " + *arg : std::string())};
        for (engine::Button* candidate : bound)
            if (press_blocker(e.scene(), *candidate).empty()) return *candidate;
        // No candidate was reachable, so the first one stands in for them and the check at the end
        // supplies its reason as the message.
        b = bound.front();
    } else {
        engine::SceneObject& o = referred(t);
        b = o.get_component<engine::Button>();
        if (!b) throw CannotRun{"'" + o.name() + "' is not a button"};
        if (!on_screen(*b)) throw CannotRun{"button '" + o.name() + "' is not on screen"};
    }
    if (std::string why = press_blocker(e.scene(), *b); !why.empty()) throw CannotRun{why};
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
    // A holder with no current gun, or with a disabled one, is not an error; the search goes on to
    // the first enabled gun in the scene.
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
    engine::SceneObject* player = nullptr;
    // Distances are measured from the player's body, or from the weapon holder when there is no
    // enabled body, so a scene with just a holder still works.
    if (auto* body = e.scene().find_component<kit::PlayerBody>()) player = &body->object();
    else if (auto* holder = e.scene().find_component<kit::WeaponHolder>()) player = &holder->object();
    if (!player) throw CannotRun{"no player in scene '" + e.active_scene_name() + "' to find the nearest animal from"};
    const glm::vec3 from = player->transform().position();
    engine::SceneObject* best = nullptr;
    // Starting at infinity lets the first candidate win, and the strict comparison below keeps the
    // earlier one when two are equally near.
    float best_d = std::numeric_limits<float>::infinity();
    for (engine::SceneObject* o : e.scene().find_all_with_tag("Animal")) {
        if (who == "@target" && !kit::game_rules().counts_for_target(*o)) continue;
        float d = glm::length(o->transform().position() - from);
        if (d < best_d) {
            best_d = d;
            best = o;
        }
    }
    if (!best)
        throw CannotRun{std::string("no active animal") +
                        (who == "@target" ? " that counts towards the kill target" : "") + " in scene '" +
                        e.active_scene_name() + "'"};
    return *best;
}

engine::UiSystem& ui_input(engine::Engine& e) {
    auto* ui = e.service<engine::UiSystem>();
    // The reference stays valid without a null check at the call sites, because a missing service
    // ends the command here.
    if (!ui) throw CannotRun{"no UI input in this engine"};
    return *ui;
}

// ---- the commands ----

void cmd_frames(Harness& h, const Command& c) {
    long long n = int_arg(c, 1, "the frame count");
    // step() tests the pending count for exactly zero, so a negative count would be stepped past
    // and the commands after it would not be reached.
    if (n < 0) throw CannotRun{"the frame count must not be negative"};
    h.frames(static_cast<long>(n));
}

void cmd_wait(Harness& h, const Command& c) {
    double s = number_arg(c, 1, "the wait");
    if (s < 0) throw CannotRun{"the wait must not be negative"};
    // Part of a frame counts as a whole one: with a frame of 0.25 s, a wait of 0.6 s is 2.4 frames
    // and becomes 3. The small subtraction keeps a quotient that rounding has put just above a
    // whole number from costing an extra frame.
    const double n = std::ceil(s / h.frame_time() - 1e-9);
    // Past this the frame count does not fit a long (and would never end anyway).
    if (!(n < static_cast<double>(std::numeric_limits<long>::max()))) throw CannotRun{"the wait is too long"};
    h.frames(static_cast<long>(n));
}

// `tap ad.close` / `tap ad.skip`: the covering advertisement's button, where it shows.
void tap_ad(const std::string& part) {
    // The close button is refused while its countdown runs, but the skip button depends only on
    // can_skip. The layout is computed from the current screen size and the tap is given the same
    // size, so both use the same pixels.
    const ads::Overlay& ad = ads::overlay();
    if (ad.kind == ads::OverlayKind::None) throw CannotRun{"no advertisement covers the screen"};
    const glm::vec2 screen = engine::Canvas::screen_size();
    const ads::OverlayLayout l = ads::overlay_layout(screen);
    const double left = ads::overlay_seconds_left();
    const bool skip = part == "ad.skip";
    if (!skip && left > 0) throw CannotRun{fmt::format("the advertisement's close button shows in {:.1f} s", left)};
    if (skip && !ad.can_skip) throw CannotRun{"the advertisement has no skip button"};
    ads::tap_overlay(skip ? l.skip : l.close, screen);
}

void cmd_tap(Harness& h, const Command& c) {
    const auto& w = c.words;
    // These two words are handled first because the part before the dot would otherwise be looked
    // up as a component type by resolve().
    if (w[1] == "ad.close" || w[1] == "ad.skip") {
        if (w.size() > 2) throw CannotRun{"'tap " + w[1] + "' takes no argument"};
        tap_ad(w[1]);
        return;
    }
    // The optional third word picks among several buttons on the same handler, for instance one
    // button per level number.
    engine::Button& b = pressable_button(h.engine(), resolve(h.engine(), w[1]), w.size() > 2 ? &w[2] : nullptr);
    // Where it shows, as a finger taps it (the same hit test as the window's).
    if (std::string why = tap_where_shown(h.engine(), b); !why.empty()) throw CannotRun{why};
}

void cmd_down(Harness& h, const Command& c) {
    // The press goes straight to the button, not through the pointer input, after the same
    // reachability checks as a tap. It lasts across frames until the button is released.
    pressable_button(h.engine(), resolve(h.engine(), c.words[1]), nullptr).pointer_down();
}

void cmd_up(Harness& h, const Command& c) {
    // The button has to be pressable at this moment too, so an `up` cannot run when something has
    // come to cover the button since its `down`.
    engine::Button& b = pressable_button(h.engine(), resolve(h.engine(), c.words[1]), nullptr);
    if (!b.pressed()) throw CannotRun{"button '" + b.object().name() + "' is not held down"};
    b.pointer_up(true);
}

// `finger down|move|up N ...`: the finger's number, 0-9.
std::size_t finger_arg(const Command& c) {
    // The command's name takes two words, so its arguments start at index 2. The range test comes
    // before the cast because the result indexes the harness's fingers.
    const long long n = int_arg(c, 2, "the finger");
    if (n < 0 || n > 9) throw CannotRun{"the finger must be 0 to 9, found " + c.words[2]};
    return static_cast<std::size_t>(n);
}

// X Y in canvas reference units from the top left, as screen pixels for the pointer input.
glm::vec2 finger_point(const Command& c) {
    const glm::vec2 top_left(static_cast<float>(number_arg(c, 3, "x")), static_cast<float>(number_arg(c, 4, "y")));
    // Canvas y grows upwards while the script's Y grows downwards, hence the flip: on a canvas 720
    // units high, a Y of 100 becomes 620.
    return engine::Canvas::canvas_to_screen({top_left.x, engine::Canvas::size().y - top_left.y});
}

// Puts a finger on the screen and leaves it there for later `finger move` and `finger up`
// commands, which may come many frames afterwards. The touch goes either to the advertisement or
// to the game's pointer input, not to both.
void cmd_finger_down(Harness& h, const Command& c) {
    const std::size_t n = finger_arg(c);
    Harness::Finger& f = h.fingers()[n];
    if (f.down) throw CannotRun{"finger " + c.words[2] + " is already down"};
    // Replaces the whole record, so nothing is left over from the finger's previous touch. It is
    // done before the advertisement is asked, so the finger counts as down, and can be lifted,
    // even when the advertisement takes the touch.
    f = {true, finger_point(c)};
    // An advertisement covering the screen takes the touch; the game under it feels nothing.
    if (ads::overlay_pointer_down(static_cast<ads::PointerId>(n), f.screen, engine::Canvas::screen_size())) return;
    const glm::vec2 point = engine::Canvas::screen_to_canvas(f.screen);
    const auto* area = dynamic_cast<engine::TouchAxisArea*>(engine::UiInput::hit(h.engine().scene(), point));
    // Decided once, by what lies under the finger as it goes down, and kept for the whole drag:
    // sliding off the look area does not change how later moves are handled. A null hit gives a
    // null `area`, which reads as false.
    f.looks = area && is_look_area(*area);
    f.look_point = point;
    ui_input(h.engine()).pointer_down(kFingerPointer + static_cast<int>(n), f.screen);
}

void cmd_finger_move(Harness& h, const Command& c) {
    const std::size_t n = finger_arg(c);
    Harness::Finger& f = h.fingers()[n];
    if (!f.down) throw CannotRun{"finger " + c.words[2] + " is not down"};
    // The old position must be saved before the next line overwrites it, since the look drag is
    // worked out from the difference.
    const glm::vec2 was = f.screen;
    f.screen = finger_point(c);
    glm::vec2 to = f.screen;
    if (f.looks) {
        // On the look area the drag turns by the player's look settings, as in the window.
        const glm::vec2 moved = engine::Canvas::screen_to_canvas(f.screen) - engine::Canvas::screen_to_canvas(was);
        // Two positions are kept: `screen` is where the finger really is, and `look_point` is
        // where the scaled drag has brought it. With a factor of 2, a drag of 10 canvas units
        // moves look_point by 20, and the pointer input is given that point. The scaling builds up
        // over moves, so it must start from look_point and not from the finger.
        f.look_point += moved * look_factor(LookSettings::load(h.engine().prefs()), h.engine().scene());
        to = engine::Canvas::canvas_to_screen(f.look_point);
    }
    ui_input(h.engine()).pointer_move(kFingerPointer + static_cast<int>(n), to);
}

void cmd_finger_up(Harness& h, const Command& c) {
    const std::size_t n = finger_arg(c);
    Harness::Finger& f = h.fingers()[n];
    if (!f.down) throw CannotRun{"finger " + c.words[2] + " is not down"};
    f.down = false;
    // The overlay is told of the lift first, and the game's pointer input is told as well,
    // whichever of them took the touch.
    ads::overlay_pointer_up(static_cast<ads::PointerId>(n), f.screen, engine::Canvas::screen_size());
    // It lifts where it last was: over the button it went down on, that is a click.
    ui_input(h.engine()).pointer_up(kFingerPointer + static_cast<int>(n), f.screen);
}

void cmd_slide(Harness& h, const Command& c) {
    engine::SceneObject& o = referred(resolve(h.engine(), c.words[1]));
    auto* s = o.get_component<engine::Slider>();
    if (!s) throw CannotRun{"'" + o.name() + "' is not a slider"};
    if (!s->is_enabled() || !s->interactable) throw CannotRun{"slider '" + o.name() + "' is not on screen"};
    // The value is set on the slider directly, without a drag or a hit test, so unlike `tap` this
    // works on a slider that another widget covers.
    s->set_value(static_cast<float>(number_arg(c, 2, "the slider value")));
}

void cmd_axis(Harness&, const Command& c) {
    engine::VirtualAxes::hold(c.words[1], static_cast<float>(number_arg(c, 2, "the axis value")));
}

void cmd_look_or_move(Harness& h, const Command& c) {
    // Serves both `look` and `move`; the first word of the command picks which of the two inputs
    // is written, so the table may point both names here.
    auto& input = first_enabled<kit::PlayerInput>(h.engine(), "PlayerInput");
    glm::vec2 v(static_cast<float>(number_arg(c, 1, "x")), static_cast<float>(number_arg(c, 2, "y")));
    // The look input is this frame's only (the input clears it after the frame); the
    // movement input is held until changed.
    (c.words[0] == "look" ? input.look : input.move) = v;
}

void cmd_pref(Harness& h, const Command& c) {
    long long v = int_arg(c, 2, "the stored value");
    // The range is tested while the value is still a long long; after the cast to int an overflow
    // could no longer be seen.
    if (v < INT32_MIN || v > INT32_MAX) throw CannotRun{"the stored value must fit 32 bits"};
    h.engine().prefs().set_int(c.words[1], static_cast<int>(v));
}

void cmd_set(Harness&, const Command& c) {
    const auto& w = c.words;
    std::string member;
    // A shared field belongs to the type, so no component has to exist and a script can set one
    // before any scene is running.
    const engine::TypeInfo& type = type_named(w[1], member);
    const engine::StaticFieldInfo* f = type.static_field(member);
    if (!f) throw CannotRun{type.name + " has no shared field '" + member + "'"};
    // Setting a field needs a context that can look up objects by id. A script has none to offer,
    // so a value that asks for one throws a FieldError, which the catch below turns into an
    // ordinary script error.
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
}

void cmd_teleport(Harness& h, const Command& c) {
    // Inactive objects are found as well, so an object can be placed before it is switched on.
    engine::SceneObject* o = h.engine().scene().find(c.words[1], true);
    if (!o) throw CannotRun{"no object named '" + c.words[1] + "'"};
    o->transform().set_position({number_arg(c, 2, "x"), number_arg(c, 3, "y"), number_arg(c, 4, "z")});
}

void cmd_hit(Harness& h, const Command& c) {
    engine::Engine& e = h.engine();
    // One hit when no count is given. A count of 0 is accepted: the weapon and the target are
    // still looked up, and must exist, but nothing is hit.
    long long n = c.words.size() > 2 ? int_arg(c, 2, "the hit count") : 1;
    if (n < 0) throw CannotRun{"the hit count must not be negative"};
    // Every hit runs the gun's hit step; no animal needs more than a few dozen.
    if (n > kMaxHits) throw CannotRun{"the hit count must be at most " + std::to_string(kMaxHits)};
    kit::Weapon& weapon = current_weapon(e);
    engine::SceneObject& target = hit_target(e, c.words[1]);
    // One hit as a bullet from the view would make it: at the object's position, facing up.
    engine::RaycastHit hit;
    hit.object = &target;
    // Null when the object itself carries no collider; the hit is delivered all the same.
    hit.collider = target.get_component<engine::Collider>();
    hit.point = target.transform().position();
    hit.normal = glm::vec3(0, 1, 0);
    engine::SceneObject* eye = e.scene().find("Main Camera");
    // The shot starts at the main camera, or at the gun when there is no active object of that
    // name.
    glm::vec3 origin = (eye ? eye->transform() : weapon.transform()).position();
    glm::vec3 to = hit.point - origin;
    hit.distance = glm::length(to);
    // Scales to unit length: from (0, 0, 0) to a target at (0, 3, 4) the distance is 5 and the
    // direction (0, 0.6, 0.8). When the two points coincide, a fixed direction avoids dividing by
    // zero.
    glm::vec3 direction = hit.distance > 1e-6f ? to / hit.distance : glm::vec3(0, 0, 1);
    for (long long i = 0; i < n; ++i) weapon.handle_hit(hit, direction);
}

void cmd_damage(Harness& h, const Command& c) {
    auto& body = first_enabled<kit::PlayerBody>(h.engine(), "PlayerBody");
    body.apply_damage(static_cast<float>(number_arg(c, 1, "the damage")), nullptr);  // from no object
}

// Written out at once, for a reader watching the output while the game runs on.
void cmd_dump(Harness& h, const Command&) { h.out() << h.dump() << std::endl; }

// ---- the expectations ----

// A script's regular expression; one that does not compile is a script error.
std::regex script_regex(const std::string& text) {
    // The conversion has to happen here because run_command() does not catch std::regex_error, and
    // the exception would leave the harness.
    try {
        return std::regex(text);
    } catch (const std::regex_error&) {
        throw CannotRun{"bad regular expression"};
    }
}

void expect_text(Harness& h, const Command& c) {
    const auto& w = c.words;
    engine::SceneObject& o = referred(resolve(h.engine(), w[2]));
    auto* text = o.get_component<engine::Text>();
    if (!text) throw CannotRun{"'" + o.name() + "' has no text"};
    // Only a bare ~ selects a regular expression; a quoted "~" is the literal text to compare
    // with. The word count is checked inside each branch because the table allows both forms.
    if (w[3] == "~" && !c.quoted[3]) {
        if (w.size() != 5) throw CannotRun{"expect text TARGET ~ \"REGEX\""};
        const std::regex re = script_regex(w[4]);
        if (!std::regex_match(text->text, re)) throw ExpectFailed{"text matching /" + w[4] + "/", show(text->text)};
    } else {
        if (w.size() != 4) throw CannotRun{"expect text TARGET \"TEXT\""};
        if (text->text != w[3]) throw ExpectFailed{show(w[3]), show(text->text)};
    }
}

void expect_active(Harness& h, const Command& c) {
    const auto& w = c.words;
    // The last word is checked before the lookup, so a misspelt value is reported as a usage error
    // even when the object does not exist either.
    if (w[3] != "true" && w[3] != "false") throw CannotRun{"expect active TARGET|NAME true|false"};
    engine::SceneObject& o = target_or_named(h.engine(), w[2]);
    bool want = w[3] == "true";
    if (o.active_in_hierarchy() != want)
        throw ExpectFailed{want ? "active" : "inactive", o.active_in_hierarchy() ? "active" : "inactive"};
}

void expect_pref(Harness& h, const Command& c) {
    // The value's word is at index 3, or at 4 behind an operator, as comparison() works out.
    auto [op, vi] = comparison(c, 3, "expect pref KEY [OP] INT");
    long long want = int_arg(c, vi, "the expected value");
    int found = h.engine().prefs().get_int(c.words[2]);
    if (!compare(found, op, want))
        throw ExpectFailed{c.words[2] + " " + op + " " + std::to_string(want), std::to_string(found)};
}

// The advertisement covering the screen: "none", or its kind and network ("interstitial banner").
std::string ad_showing() {
    // Shared by `expect value ad` and the dump, so both use the same words. A covering kind other
    // than Video reads as "interstitial".
    const ads::Overlay& ad = ads::overlay();
    if (ad.kind == ads::OverlayKind::None) return "none";
    return std::string(ad.kind == ads::OverlayKind::Video ? "video " : "interstitial ") + ad.network;
}

void expect_value(Harness& h, const Command& c) {
    auto [op, vi] = comparison(c, 3, "expect value NAME [OP] VALUE");
    engine::Engine& e = h.engine();
    // The wanted value is typed by how it is written, and that matters in the comparison: a scene
    // called 3 has to be given as "3" in quotes, since a bare 3 is a number and never equals a
    // string.
    nlohmann::json want = value_of(c.words[vi], c.quoted[vi]);
    nlohmann::json found;
    const std::string& name = c.words[2];
    // The four plain names are tried before the text is taken as Component.member, and they need
    // no dot. After them a shared field comes first, as it needs no component; only then must an
    // enabled component be in the scene.
    if (name == "scene") {
        found = e.active_scene_name();
    } else if (name == "timescale") {
        found = e.time().time_scale;
    } else if (name == "routines") {
        found = e.scheduler().live_count();
    } else if (name == "ad") {
        found = ad_showing();
    } else {
        std::string member;
        const engine::TypeInfo& type = type_named(name, member);
        if (const engine::StaticFieldInfo* sf = type.static_field(member)) {
            found = sf->get();  // enums read as their member's name
        } else {
            Target t = resolve(e, name);
            const engine::FieldInfo* f = t.type->field(t.member);
            if (!f) throw CannotRun{t.type->name + " has no field '" + t.member + "'"};
            if (f->referred) {
                engine::SceneObject& o = referred(t);
                auto* s = o.get_component<engine::Slider>();
                if (!s) throw CannotRun{"'" + o.name() + "' is not a slider"};
                // A reference field is read through to the slider on the object it refers to, so
                // the script names the field and gets the slider's current value. References to
                // other kinds of object stop the script.
                found = s->value;
            } else {
                found = f->get(*t.component);
            }
        }
    }
    if (!compare(found, op, want)) throw ExpectFailed{name + " " + op + " " + show(want), show(found)};
}

void expect_log(Harness&, const Command& c) {
    // begin() clears the captured log, so a line logged before the script started does not satisfy
    // this.
    if (!engine::log::was_logged(c.words[2])) throw ExpectFailed{"a log line " + show(c.words[2]), "none"};
}

// A sound is heard when the frame events kept it: the harness keeps every sound started
// since the script began, across frames and scenes (see Harness::run).
void expect_heard(Harness& h, const Command& c) {
    const auto& w = c.words;
    if (w[2] != "~" || c.quoted[2]) throw CannotRun{"expect heard ~ \"REGEX\" [NAME]"};
    const std::regex re = script_regex(w[3]);
    const std::string* from = w.size() > 4 ? &w[4] : nullptr;
    // Remembers the latest sound that passed the source filter but did not match, only to make the
    // failure message useful. It stays null when no sound came from that source.
    const engine::KeptSound* last = nullptr;
    for (const engine::KeptSound& s : h.engine().events().kept_sounds()) {
        if (from && !s.from(*from)) continue;
        // The clip's whole name must match, and one matching sound at any time since the start of
        // the script is enough.
        if (std::regex_match(s.clip, re)) return;
        last = &s;
    }
    throw ExpectFailed{"a sound matching /" + w[3] + "/" + (from ? " from " + *from : std::string()),
                       last ? fmt::format("none; the last one {} from {}", show(last->clip), show(last->source))
                            : std::string("none")};
}

void expect_position(Harness& h, const Command& c) {
    engine::SceneObject& o = active_named(h.engine(), c.words[2]);
    // The wanted point is rounded to float, as the object's position is. A coordinate such as 0.1
    // then equals itself exactly, and a tolerance of 0 can be met.
    const glm::vec3 want(number_arg(c, 3, "x"), number_arg(c, 4, "y"), number_arg(c, 5, "z"));
    const double tolerance = c.words.size() > 6 ? number_arg(c, 6, "the tolerance") : kPositionTolerance;
    if (tolerance < 0) throw CannotRun{"the tolerance must not be negative"};
    const glm::vec3 at = o.transform().position();
    // The difference is taken in double so that it adds no float rounding of its own. An object at
    // (1.03, 0, 2) is about 0.03 m from (1, 0, 2) and passes with the default tolerance.
    const double off = glm::length(glm::dvec3(at) - glm::dvec3(want));
    if (off > tolerance)
        throw ExpectFailed{fmt::format("'{}' within {:g} m of {}", o.name(), tolerance, show(want)),
                           fmt::format("{}, {:.3f} m away", show(at), off)};
}

void expect_distance(Harness& h, const Command& c) {
    engine::SceneObject& a = active_named(h.engine(), c.words[2]);
    engine::SceneObject& b = active_named(h.engine(), c.words[3]);
    auto [op, vi] = comparison(c, 4, "expect distance NAME1 NAME2 [OP] METRES");
    const double want = number_arg(c, vi, "the distance");
    // Measured between the objects' positions, not their surfaces. A result with a fraction is
    // compared with a tolerance: 4.99996 counts as equal to a wanted 5.
    const double found = glm::length(glm::dvec3(a.transform().position()) - glm::dvec3(b.transform().position()));
    if (!compare(found, op, want))
        throw ExpectFailed{fmt::format("distance {} to {} {} {:g} m", a.name(), b.name(), op, want),
                           fmt::format("{:.4f} m", found)};
}

// The angle lies between the two forward directions and carries no sign, so it runs from 0 to 180
// whichever object is named first. Forwards (0, 0, 1) and (1, 0, 0) have a cross product of length
// 1 and a dot product of 0, which gives 90; opposite ones give 0 and -1, hence 180.
void expect_angle(Harness& h, const Command& c) {
    engine::SceneObject& a = active_named(h.engine(), c.words[2]);
    engine::SceneObject& b = active_named(h.engine(), c.words[3]);
    auto [op, vi] = comparison(c, 4, "expect angle NAME1 NAME2 [OP] DEGREES");
    const double want = number_arg(c, vi, "the angle");
    const glm::dvec3 fa(a.transform().forward()), fb(b.transform().forward());
    // atan2 of the sine and cosine: exact for parallel axes, where acos of the dot is not.
    const double found = glm::degrees(std::atan2(glm::length(glm::cross(fa, fb)), glm::dot(fa, fb)));
    if (!compare(found, op, want))
        throw ExpectFailed{fmt::format("angle between {} and {} {} {:g} degrees", a.name(), b.name(), op, want),
                           fmt::format("{:.4f} degrees", found)};
}

void expect_uncovered(Harness& h, const Command& c) {
    engine::SceneObject& o = target_or_named(h.engine(), c.words[2]);
    auto* widget = o.get_component<engine::Widget>();
    if (!widget) throw CannotRun{"'" + o.name() + "' is not a widget"};
    const std::string want = "'" + o.name() + "' drawn and uncovered";
    // This check must come first: covering_widget() does not test whether the widget itself is
    // drawn, and it finds nothing over a widget on an inactive object, which would then pass as
    // uncovered.
    if (!drawn(*widget)) throw ExpectFailed{want, "not drawn"};
    if (const engine::Widget* over = covering_widget(h.engine().scene(), *widget))
        throw ExpectFailed{want, "covered by '" + over->object().name() + "'"};
}

// The script language. A new command or expectation is one entry here.
const std::vector<CommandSpec> kCommands = {
    {"frames", 1, 1, "frames N", cmd_frames},
    {"wait", 1, 1, "wait SECONDS", cmd_wait},
    {"tap", 1, 2, "tap TARGET [ARG]", cmd_tap},
    {"down", 1, 1, "down TARGET", cmd_down},
    {"up", 1, 1, "up TARGET", cmd_up},
    {"finger down", 3, 3, "finger down N X Y", cmd_finger_down},
    {"finger move", 3, 3, "finger move N X Y", cmd_finger_move},
    {"finger up", 1, 1, "finger up N", cmd_finger_up},
    {"slide", 2, 2, "slide TARGET VALUE", cmd_slide},
    {"axis", 2, 2, "axis NAME VALUE", cmd_axis},
    {"look", 2, 2, "look DX DY", cmd_look_or_move},
    {"move", 2, 2, "move X Y", cmd_look_or_move},
    {"pref", 2, 2, "pref KEY INT", cmd_pref},
    {"set", 2, 2, "set _Constants.FIELD VALUE", cmd_set},
    {"teleport", 4, 4, "teleport NAME X Y Z", cmd_teleport},
    {"hit", 1, 2, "hit WHO [N]", cmd_hit},
    {"damage", 1, 1, "damage N", cmd_damage},
    {"expect text", 2, 3, "expect text TARGET \"TEXT\" (or ~ \"REGEX\")", expect_text},
    {"expect active", 2, 2, "expect active TARGET|NAME true|false", expect_active},
    {"expect pref", 2, 3, "expect pref KEY [OP] INT", expect_pref},
    {"expect value", 2, 3, "expect value NAME [OP] VALUE", expect_value},
    {"expect log", 1, 1, "expect log \"TEXT\"", expect_log},
    {"expect heard", 2, 3, "expect heard ~ \"REGEX\" [NAME]", expect_heard},
    {"expect position", 4, 5, "expect position NAME X Y Z [TOL]", expect_position},
    {"expect distance", 3, 4, "expect distance NAME1 NAME2 [OP] METRES", expect_distance},
    {"expect angle", 3, 4, "expect angle NAME1 NAME2 [OP] DEGREES", expect_angle},
    {"expect uncovered", 1, 1, "expect uncovered TARGET|NAME", expect_uncovered},
    {"dump", 0, 0, "dump", cmd_dump},
};

// Words that start a command of two words.
bool is_group(const std::string& word) { return word == "expect" || word == "finger"; }

// How many words a command's name takes.
std::size_t name_words(const CommandSpec& entry) { return entry.name.find(' ') == std::string_view::npos ? 1 : 2; }

}  // namespace

// The table behind parsing and running, so a listing made from it matches what scripts accept.
const std::vector<CommandSpec>& script_commands() { return kCommands; }

const CommandSpec* find_command(const std::vector<std::string>& words) {
    // An `expect` or `finger` with nothing after it is looked up under that one word, which is not
    // in the table; the null result lets parse_script() explain what is missing. Otherwise the
    // first two words are joined, so `finger down 0 5 5` is looked up as "finger down".
    if (words.empty()) return nullptr;
    const std::string name = is_group(words[0]) && words.size() > 1 ? words[0] + " " + words[1] : words[0];
    for (const CommandSpec& entry : kCommands)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Checks names and argument counts for the whole text, so a misspelt command on the last line is
// found before the first one runs. Values and targets are checked later, as each command runs. It
// stops at the first bad line, and the commands read before it remain in `out`.
bool parse_script(const std::string& text, std::vector<Command>& out, std::string& error) {
    out.clear();
    std::size_t pos = 0;
    int number = 0;
    // The test includes the end position, so empty text, or text ending in a newline, yields one
    // last empty line, which is skipped below like any blank line.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        // The length is tested against the limit before the line is copied.
        const std::size_t length = (nl == std::string::npos ? text.size() : nl) - pos;
        ++number;
        if (length > kMaxScriptLine) {
            // Not quoted: a line this long is no command, and the message stays short.
            error = "line " + std::to_string(number) + ": longer than " + std::to_string(kMaxScriptLine) +
                    " bytes, more than any command needs";
            return false;
        }
        std::string line = text.substr(pos, length);
        // For the last line the position goes one past the end, which is what ends the loop.
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        Command c;
        c.line = number;
        c.text = line;
        std::string why;
        const std::string at = "line " + std::to_string(number) + ": ";
        if (!split_line(line, c, why)) {
            error = at + why;
            return false;
        }
        // Blank and comment-only lines produce no command but have already been counted, so line
        // numbers in messages match the file.
        if (c.words.empty()) continue;
        const CommandSpec* entry = find_command(c.words);
        if (!entry) {
            if (c.words[0] == "expect")
                error = at + (c.words.size() > 1 ? "unknown expectation '" + c.words[1] + "'"
                                                 : "'expect' needs an expectation");
            else if (c.words[0] == "finger") error = at + "'finger' is followed by down, move or up";
            else error = at + "unknown command '" + c.words[0] + "'";
            return false;
        }
        // The words of the name are not arguments: `expect pref KEY 5` has four words and two
        // arguments. This is the check that lets the command functions read their required words
        // without testing the size.
        const int args = static_cast<int>(c.words.size() - name_words(*entry));
        if (args < entry->min_args || args > entry->max_args) {
            error = at + "'" + std::string(entry->name) + "' takes " +
                    (entry->min_args == entry->max_args
                         ? std::to_string(entry->min_args)
                         : std::to_string(entry->min_args) + " to " + std::to_string(entry->max_args)) +
                    " arguments: " + std::string(entry->usage);
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

Harness::Harness(engine::Engine& engine, float frame_time, std::ostream& out)
    : engine_(engine), frame_time_(frame_time), out_(out) {}

// Only queues the frames; step() runs them after the command has returned. A command function
// therefore never advances the game itself.
void Harness::frames(long n) { pending_frames_ += n; }

// Runs the script to its end in one call. A caller that has work to do between frames uses
// begin(), step() and code() instead.
int Harness::run(const std::vector<Command>& commands) {
    begin(commands);
    while (step()) {
    }
    return code();
}

// Resets the harness for a new script. Only a pointer to the list is kept, so the caller must keep
// the vector alive and unchanged until step() returns false.
void Harness::begin(const std::vector<Command>& commands) {
    engine::log::clear_capture();
    // Every sound from here on is kept for `expect heard`, the first scene's included.
    engine_.events().clear_kept_sounds();
    engine_.events().keep_sounds(true);
    commands_ = &commands;
    next_ = 0;
    pending_frames_ = 0;
    code_ = kScriptPassed;
    running_ = true;
}

// Runs commands until one queues frames, then runs a single frame; true means there may be more to
// do. For `frames 2` then `dump`, the first call runs the command and one frame, the second call
// runs the other frame, and the third runs the dump, finds the list finished and returns false.
// After a false, further calls do nothing until begin().
bool Harness::step() {
    if (!running_) return false;
    while (pending_frames_ == 0) {
        if (next_ == commands_->size()) {
            out_.flush();
            running_ = false;
            return false;
        }
        // The index moves on before the command runs, so next_ - 1 is the command whose frames are
        // running; run_frame() relies on that for its message.
        if (!run_command((*commands_)[next_++])) {
            running_ = false;
            return false;
        }
    }
    --pending_frames_;
    // A frame that could not be run ends the script at once, even with frames still queued.
    if (!run_frame()) running_ = false;
    return running_;
}

bool Harness::run_frame() {
    engine_.frame(frame_time_);
    // A scene that fails to load shows up during a frame, not in the command that asked for it, so
    // the failure is reported against the last command run. That command exists, since frames are
    // queued by commands.
    if (!engine_.last_load_error().empty()) {
        const Command& c = (*commands_)[next_ - 1];
        out_ << "line " << c.line << ": " << c.text << ": cannot run: scene not started: " << engine_.last_load_error()
             << "\n";
        code_ = kScriptCannotRun;
        return false;
    }
    // The hook is optional, and it is skipped for a frame that ended in a load error.
    if (after_frame) after_frame();
    return true;
}

// The one place where a command's exceptions become an output line and a result code. It returns
// true when the command completed; on false, step() ends the script, so the first failure is the
// one reported.
bool Harness::run_command(const Command& c) {
    try {
        const CommandSpec* entry = find_command(c.words);
        if (!entry) throw CannotRun{"unknown command '" + (c.words.empty() ? std::string() : c.words[0]) + "'"};
        entry->run(*this, c);
        return true;
    } catch (const CannotRun& e) {
        out_ << "line " << c.line << ": " << c.text << ": cannot run: " << e.message << "\n";
        code_ = kScriptCannotRun;
    } catch (const ExpectFailed& e) {
        out_ << "line " << c.line << ": " << c.text << ": expected " << e.expected << ", found " << e.found << "\n";
        code_ = kScriptFailed;
    } catch (const nlohmann::json::exception& e) {
        // Outside data the checks above let through: a script error, never an abort.
        out_ << "line " << c.line << ": " << c.text << ": cannot run: " << e.what() << "\n";
        code_ = kScriptCannotRun;
    }
    // Reached only from the handlers above: the script ends here, and its message must not wait in
    // the stream's buffer.
    out_.flush();
    return false;
}

namespace {
// Writes a bound argument by the type its handler takes. Callers check has_arg first, and a null
// handler must not get this far.
std::string arg_text(const engine::Binding& b) {
    switch (b.handler->arg) {
        case engine::HandlerArg::String: return b.arg.text;
        case engine::HandlerArg::Int: return std::to_string(b.arg.as_int());
        case engine::HandlerArg::Bool: return b.arg.as_bool() ? "true" : "false";
        default: return nlohmann::json(b.arg.number).dump();
    }
}
}  // namespace

std::string Harness::dump() const {
    nlohmann::json j;
    j["scene"] = engine_.active_scene_name();
    j["time"] = engine_.time().time;
    j["frame"] = engine_.time().frame_count;
    j["timescale"] = engine_.time().time_scale;
    j["ad"] = ad_showing();
    // Shared fields are grouped under their type's name; a type without any adds no key.
    for (const auto& type : engine::TypeRegistry::instance().types())
        for (const auto& f : type->static_fields) j[type->name][f.name] = f.get();
    // Set to an empty object, as the two lists below are set to empty arrays, so a reader finds {}
    // or [] and not a missing key when there is nothing to list.
    j["prefs"] = nlohmann::json::object();
    for (const auto& [key, value] : engine_.prefs().all_ints()) j["prefs"][key] = value;
    j["texts"] = nlohmann::json::array();
    j["buttons"] = nlohmann::json::array();
    for (const auto& o : engine_.scene().objects()) {
        if (!o->active_in_hierarchy()) continue;
        if (auto* t = o->get_component<engine::Text>(); t && t->is_enabled())
            j["texts"].push_back({{"object", o->name()}, {"text", t->text}});
        // Buttons are listed by on_screen(), so one that is covered or lies outside the canvas is
        // still here although `tap` would refuse it.
        if (auto* b = o->get_component<engine::Button>(); b && on_screen(*b)) {
            nlohmann::json handlers = nlohmann::json::array();
            // One list is made from the three kinds of binding, so it does not tell a press from a
            // click. Each entry reads Type.handler, followed by a space and the argument when
            // there is one, much as a script writes it after `tap`.
            for (const auto* list : {&b->on_pointer_down, &b->on_pointer_up, &b->on_click})
                for (const engine::Binding& bind : *list)
                    if (bind.target && bind.handler)
                        handlers.push_back(bind.target->type()->name + "." + bind.handler->name +
                                           (bind.has_arg ? " " + arg_text(bind) : std::string()));
            j["buttons"].push_back({{"object", o->name()}, {"handlers", handlers}});
        }
    }
    j["events"] = engine_.events().to_json();  // the last frame's
    return json_text(j);
}

}  // namespace frontend
