#include "headless/autoplay.h"

#include "engine/math/math.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "game/ads/networks.h"
#include "game/core/constants.h"
#include "game/level/animal_damage.h"
#include "game/level/weapon_hit_rule.h"
#include "kit/player/camera.h"
#include "kit/player/camera_rig.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace ads = game::ads;

namespace headless {
namespace {

constexpr double kMenuPause = 0.6;     // s a player takes to find the next button
constexpr double kSplash = 3.5;        // s the main menu's splash covers it, and a little
constexpr double kStuckInMenu = 30;    // s without a way on from a menu screen
constexpr double kStuckInLevel = 240;  // s of one level without an outcome
constexpr float kMaxTurn = 8;          // degrees of look per frame, a quick thumb
constexpr float kAimed = 1.2f;         // degrees from the aim point that count as on target
constexpr float kCloseEnough = 45;     // m: nearer than this the bot stops walking
constexpr float kThreat = 15;          // m: an animal this near is shot first, target or not

// An on-screen button the bot keeps pressed while it wants what the button does.
class HeldButton {
public:
    HeldButton(const char* type, const char* down) : type_(type), down_(down) {}
    // Presses the button when `on` and it is not held, lets go when not `on`.
    void hold(engine::Scene& scene, bool on) {
        if (on && !button_) {
            button_ = frontend::button_bound_to(scene, type_, down_);
            if (button_) button_->pointer_down();
        } else if (!on && button_) {
            button_->pointer_up(true);
            button_ = nullptr;
        }
    }
    bool held() const { return button_ != nullptr; }
    // The scene went: its buttons with it.
    void forget() { button_ = nullptr; }

private:
    const char* type_;
    const char* down_;
    engine::Button* button_ = nullptr;
};

float wrap180(float degrees) { return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f); }

// The point to shoot at on an animal: the middle of its first solid collider.
glm::vec3 aim_point(engine::SceneObject& animal) {
    std::vector<engine::Collider*> colliders;
    animal.get_components_in_children(colliders);
    for (engine::Collider* c : colliders)
        if (c->is_enabled() && !c->is_trigger) return c->object().transform().transform_point(c->center);
    return animal.transform().position() + glm::vec3(0, 0.6f, 0);
}

// Whether `hit` belongs to the animal (the animal's own object or one of its children).
bool belongs_to(const engine::SceneObject* hit, const engine::SceneObject& animal) {
    for (; hit; hit = hit->parent())
        if (hit == &animal) return true;
    return false;
}

class Bot {
public:
    Bot(engine::Engine& e, float frame_time, const AutoplayOptions& o, std::ostream& out)
        : e_(e), dt_(frame_time), options_(o), out_(out) {}

    int play() {
        for (double t = 0; t < options_.max_seconds; t += dt_) {
            e_.frame(dt_);
            if (options_.after_frame && !options_.after_frame()) break;
            if (!e_.last_load_error().empty()) {
                out_ << "autoplay: " << e_.last_load_error() << "\n";
                return 1;
            }
            if (&e_.scene() != scene_object_) {
                enter(e_.active_scene_name());
                if (options_.on_scene_entered) options_.on_scene_entered(scene_, played_);
            }
            scene_time_ += dt_;
            since_action_ += dt_;
            if (!step()) return 1;
            if (played_ >= options_.levels) break;
        }
        out_ << fmt::format("autoplay: {} levels played, {} completed, {} failed, coins {}\n", played_, completed_,
                            played_ - completed_, coins());
        if (played_ >= options_.levels) return 0;
        out_ << fmt::format("autoplay: stopped at its limit of {:g} minutes of play, {} of the {} levels asked for\n",
                            options_.max_seconds / 60, played_, options_.levels);
        return 1;
    }

private:
    void enter(const std::string& name) {
        scene_ = name;
        scene_object_ = &e_.scene();
        scene_time_ = 0;
        since_action_ = 0;
        hunting_ = false;
        target_ = nullptr;
        for (HeldButton* b : {&fire_, &zoom_, &run_}) b->forget();
    }

    int coins() const { return e_.prefs().get_int(game::Constants::totalCoins); }

    // Presses and releases the on-screen button bound to Type.handler, at a player's pace.
    bool press(std::string_view type, std::string_view handler, const std::string* arg = nullptr) {
        if (since_action_ < kMenuPause) return false;
        engine::Button* b = frontend::button_bound_to(e_.scene(), type, handler, arg);
        if (!b) return false;
        b->pointer_down();
        b->pointer_up(true);
        since_action_ = 0;
        return true;
    }
    bool on_screen(std::string_view type, std::string_view handler) {
        return frontend::button_bound_to(e_.scene(), type, handler) != nullptr;
    }

    // An advertisement covers the screen: the bot closes it as a player does, once its
    // close button shows, and touches nothing under it meanwhile.
    bool close_ad() {
        if (ads::overlay().kind == ads::OverlayKind::None) return false;
        release_fire();
        if (since_action_ < kMenuPause || ads::overlay_seconds_left() > 0) return true;
        const glm::vec2 screen = engine::Canvas::screen_size();
        ads::tap_overlay(ads::overlay_layout(screen).close, screen);
        since_action_ = 0;
        return true;
    }

    // One frame's decision; false when the bot is stuck.
    bool step() {
        if (close_ad()) return true;
        if (scene_ == "MainMenu") {
            if (scene_time_ > kSplash) press("MainMenuUIController", "Play");
        } else if (scene_ == "GunSelection") {
            // The shown gun is owned when the button on to level selection shows.
            if (!press("_UIController", "NextWeaponSelection") && scene_time_ > 3) press("_UIController", "PrevGun");
        } else if (scene_ == "LevelSelection") {
            const int level = std::clamp(e_.prefs().get_int(game::Constants::LastLevelUnLock), 1, 10);
            const std::string arg = std::to_string(level);
            if (!picked_) {
                picked_ = press("LevelSelection", "LevelSelected", &arg);
            } else if (press("LevelSelection", "Play")) {
                picked_ = false;
            }
        } else if (scene_ == "GamePlay") {
            return level_step();
        }
        if (scene_ != "GamePlay" && scene_time_ > kStuckInMenu) {
            out_ << "autoplay: no way on from scene '" << scene_ << "'\n";
            return false;
        }
        return true;
    }

    // Whether the in-level dialogue that `field` of the screen manager names is showing.
    bool showing(std::string_view field) {
        engine::SceneObject* o = frontend::field_object(e_.scene(), "_GameUIManager", field);
        return o && o->active_in_hierarchy();
    }

    bool level_step() {
        if (showing("GameCompletedDialogue")) {
            release_fire();
            if (hunting_) outcome("completed");
            press("_GameUIController", "Next");
            return true;
        }
        if (showing("GameFailedDialogue") || showing("timeUpDialogue")) {
            release_fire();
            if (hunting_) outcome(showing("timeUpDialogue") ? "failed, time up" : "failed, killed");
            press("_GameUIController", options_.home_after_failure ? "Home" : "Restart");
            return true;
        }
        if (showing("GamePausedDialogue")) {  // paused: go on
            press("_GameUIController", "Resume");
            return true;
        }
        if (!hunting_) {
            if (press("_GameUIController", "OK") || scene_time_ > 2 * kMenuPause) {
                hunting_ = true;
                level_time_ = 0;
                coins_at_start_ = coins();
            }
            return true;
        }
        level_time_ += dt_;
        if (level_time_ > kStuckInLevel) {
            out_ << fmt::format("autoplay: level {} never ended ({}/{} kills)\n", game::Constants::level,
                                game::Constants::killCounter, game::Constants::totalEnemies);
            return false;
        }
        hunt();
        return true;
    }

    void outcome(const char* how) {
        out_ << fmt::format("level {}: {} after {:.1f} s ({}/{} kills), coins {} ({:+d})\n", game::Constants::level,
                            how, level_time_, game::Constants::killCounter, game::Constants::totalEnemies, coins(),
                            coins() - coins_at_start_);
        ++played_;
        if (how[0] == 'c') ++completed_;
        hunting_ = false;
    }

    static bool alive(engine::SceneObject& animal) {
        auto* damage = animal.get_component<game::AnimalDamage>();
        return damage && damage->animalLife > 0 && animal.active_in_hierarchy();
    }

    // The living target animal to go after: the one chased so far, unless another is at
    // less than half its distance (so the bot does not dither between two).
    engine::SceneObject* pick_target(glm::vec3 from) {
        std::vector<game::AnimalDamage*> animals;
        e_.scene().find_components(animals);
        engine::SceneObject* best = nullptr;
        float best_d = std::numeric_limits<float>::infinity();
        engine::SceneObject* threat = nullptr;  // whatever comes this close is dealt with first
        float threat_d = kThreat;
        for (game::AnimalDamage* a : animals) {
            if (!alive(a->object())) continue;
            const float d = glm::distance(from, a->object().transform().position());
            if (d < threat_d) threat_d = d, threat = &a->object();
            if (!game::counts_for_target(a->object())) continue;
            if (d < best_d) best_d = d, best = &a->object();
        }
        if (threat) return threat;
        if (target_ && alive(*target_) && best && glm::distance(from, target_->transform().position()) < 2 * best_d)
            return target_;
        return best;
    }

    void release_fire() {
        fire_.hold(e_.scene(), false);
        zoom_.hold(e_.scene(), false);
        run_.hold(e_.scene(), false);
        if (auto* input = e_.scene().find_component<kit::PlayerInput>()) input->move = glm::vec2(0);
    }

    // Turns towards the target, walks (runs, when far) nearer when it is out of reach or
    // behind cover, looks through the scope for long shots, and fires.
    void hunt() {
        auto* input = e_.scene().find_component<kit::PlayerInput>();
        auto* rig = e_.scene().find_component<kit::CameraRig>();
        auto* camera = e_.scene().find_component<kit::Camera>();
        auto* holder = e_.scene().find_component<kit::WeaponHolder>();
        if (!input || !rig || !camera) return;
        fire_.hold(e_.scene(), false);  // a shot is one press
        const glm::vec3 eye = camera->object().transform().position();
        target_ = pick_target(eye);
        if (!target_) {
            release_fire();
            return;
        }
        const glm::vec3 at = aim_point(*target_);
        const glm::vec3 to = at - eye;
        const float flat = glm::length(glm::vec2(to.x, to.z));
        const float distance = glm::length(to);
        const float yaw = glm::degrees(std::atan2(to.x, to.z));
        const float pitch = glm::degrees(std::atan2(to.y, flat));
        const float d_yaw = wrap180(yaw - rig->yaw());
        const float d_pitch = pitch - rig->pitch();
        const float s = rig->sensitivity != 0 ? rig->sensitivity : 1.0f;
        input->look = glm::vec2(std::clamp(d_yaw, -kMaxTurn, kMaxTurn), std::clamp(d_pitch, -kMaxTurn, kMaxTurn)) / s;

        kit::Weapon* gun = holder ? holder->current() : nullptr;
        const float reach = gun ? std::min(gun->range * 0.8f, 150.0f) : 50.0f;
        engine::RaycastHit hit;
        const bool clear =
            engine::physics::raycast(eye, to / distance, distance + 1, engine::physics::kDefaultRaycastLayers, hit) &&
            belongs_to(hit.object, *target_);

        // Walk while facing roughly the right way and the shot is long or blocked; side-step
        // for a while when the walk makes no headway (a tree, a rock).
        const glm::vec3 here = input->object().transform().position();
        const bool walk = std::abs(d_yaw) < 25 && (!clear || distance > std::min(reach, kCloseEnough));
        if (walk && glm::distance(here, last_spot_) < 0.05f) stuck_time_ += dt_;
        else stuck_time_ = 0;
        last_spot_ = here;
        if (stuck_time_ > 1.5) side_step_ = 1.2, stuck_time_ = 0;
        if (side_step_ > 0) side_step_ -= dt_;
        input->move = walk ? glm::vec2(side_step_ > 0 ? 1.0f : 0.0f, side_step_ > 0 ? 0.3f : 1.0f) : glm::vec2(0);
        run_.hold(e_.scene(), walk && distance > 2 * kCloseEnough);

        // The scope for shots past 25 m; a reload lets go of it, so it is pressed afresh.
        const bool scope = !walk && clear && distance > 25 && gun && !gun->reloading();
        if (zoom_.held() && !input->zoom_held) zoom_.hold(e_.scene(), false);
        zoom_.hold(e_.scene(), scope);

        const bool aimed = std::abs(d_yaw) < kAimed && std::abs(d_pitch) < kAimed;
        const bool steady = !scope || scope_time_ > 0.35;  // the scope has come up
        scope_time_ = scope ? scope_time_ + dt_ : 0;
        if (aimed && clear && steady && distance < reach && gun && gun->ready()) {
            if (frontend::button_bound_to(e_.scene(), "_PlayerUIController", "FirePressed")) {
                fire_.hold(e_.scene(), true);
            } else {
                input->fire_held = !input->fire_held;  // a scene without on-screen controls
            }
        }
    }

    engine::Engine& e_;
    float dt_;
    AutoplayOptions options_;
    std::ostream& out_;
    std::string scene_;
    const engine::Scene* scene_object_ = nullptr;  // a restarted level is a new scene of the same name
    double scene_time_ = 0;
    double since_action_ = 0;
    bool picked_ = false;
    bool hunting_ = false;
    double level_time_ = 0;
    int coins_at_start_ = 0;
    int played_ = 0;
    int completed_ = 0;
    engine::SceneObject* target_ = nullptr;
    HeldButton fire_{"_PlayerUIController", "FirePressed"};
    HeldButton zoom_{"_PlayerUIController", "ZoomPressed"};
    HeldButton run_{"_PlayerUIController", "RunPressed"};
    double scope_time_ = 0;
    glm::vec3 last_spot_{0};
    double stuck_time_ = 0;
    double side_step_ = 0;
};

}  // namespace

int autoplay(engine::Engine& engine, float frame_time, const AutoplayOptions& options, std::ostream& out) {
    return Bot(engine, frame_time, options, out).play();
}

}  // namespace headless
