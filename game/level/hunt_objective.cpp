#include "game/level/hunt_objective.h"

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/level/animal_damage.h"
#include "game/level/game_controller.h"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/glm.hpp>

namespace game {

namespace {

constexpr float kAnimalMiddle = 0.8f;  // metres above an animal's feet that the aim is judged at
constexpr float kAimHalfWidth = 0.9f;  // metres either side of that point that count as on it
constexpr float kBehindMargin = 25;    // degrees past straight behind before a mark changes ends

// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The word players use for an animal named so in the scene, one and several.
struct Word {
    const char* name;
    const char* one;
    const char* many;
};
constexpr Word kWords[] = {
    {"deer", "deer", "deer"},
    {"wolf", "wolf", "wolves"},
    {"fox", "fox", "foxes"},
    {"bear", "bear", "bears"},
    {"cheetah", "cheetah", "cheetahs"},
    {"gorilla", "gorilla", "gorillas"},
    {"hippopotamus", "hippo", "hippos"},
};

// Compares the whole name without regard to case: "HIPPOPOTAMUS" gives "hippo" or "hippos". A name
// outside the table is used in lower case with a plain "s" as plural.
std::string species_word(const std::string& name, bool several) {
    const std::string n = lower(name);
    for (const Word& w : kWords)
        if (n == w.name) return several ? w.many : w.one;
    return several ? n + "s" : n;
}

// "Fox: not a target", from an animal named "Fox" in the scene.
std::string told(const std::string& name, const char* what) {
    std::string t = species_word(name, false) + what;
    t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

}  // namespace

// Repeated species are named once, in order of first appearance, and the plural follows the
// target, not the size of the group: target 5 with "Deer", "Fox", "deer" gives "Hunt 5 deer or
// foxes".
std::string HuntObjective::hunt_text(int target, const std::vector<std::string>& species) {
    std::vector<std::string> seen;
    for (const std::string& s : species) {
        const std::string word = lower(s);
        if (std::find(seen.begin(), seen.end(), word) == seen.end()) seen.push_back(word);
    }
    std::string text = "Hunt " + std::to_string(target);
    if (seen.empty()) return text + (target == 1 ? " animal" : " animals");
    for (std::size_t i = 0; i < seen.size(); ++i) text += (i == 0 ? " " : " or ") + species_word(seen[i], target != 1);
    return text;
}

int HuntObjective::edge_side(float degrees, float half_field, int had) {
    if (std::abs(degrees) <= half_field) return 0;
    const int nearer = degrees < 0 ? -1 : 1;
    if (had == 0 || had == nearer) return nearer;
    // Just past straight behind the nearer way flips with every small turn: the mark
    // keeps its end until the other way round is clearly shorter.
    return std::abs(degrees) < 180 - kBehindMargin ? nearer : had;
}

bool HuntObjective::counts(const engine::SceneObject& animal) {
    const auto* d = animal.get_component<AnimalDamage>();
    return d && d->targetKilling && d->animalLife > 0 && animal.active_in_hierarchy();
}

void HuntObjective::find_targets() {
    found_ = true;
    camera_ = scene().find("Main Camera", true);
    targets_.clear();
    names_.clear();
    others_.clear();
    const int level = Constants::level;
    if (!levels || level < 1 || static_cast<std::size_t>(level) > levels->levelAnimies.size() ||
        !levels->levelAnimies[level - 1]) {
        engine::log::warn("hunt objective on '{}': no animal group for level {}", object().name(), level);
    } else {
        std::vector<AnimalDamage*> all;
        levels->levelAnimies[level - 1]->get_components_in_children(all, true);
        for (AnimalDamage* d : all) {
            if (d->targetKilling) {
                targets_.push_back(d);
                names_.push_back(d->object().name());
            } else {
                others_.push_back({d, told(d->object().name(), ": not a target"), d->animalLife > 0});
            }
        }
    }
    sides_.assign(targets_.size(), 0);
    const std::string words = hunt_text(Constants::totalEnemies, names_);
    if (objectiveTargetText) objectiveTargetText->text = words;
    if (missionText) missionText->text = words;
    // One species is named; several are the quarry.
    std::vector<std::string> species;
    for (const std::string& n : names_)
        if (std::find(species.begin(), species.end(), lower(n)) == species.end()) species.push_back(lower(n));
    const std::string quarry =
        species.size() == 1 ? species_word(species[0], Constants::totalEnemies != 1) : std::string("quarry");
    hint_ = "The gold mark on the compass points to the " + quarry;
    for (std::string& n : names_) n = told(n, ": target");
}

void HuntObjective::update_note() {
    running_ += std::max(0.0f, engine::time().frame_time);
    for (Other& o : others_) {
        const bool alive = !o.animal->is_destroyed() && o.animal->animalLife > 0;
        if (o.alive && !alive) {
            note_ = o.told;
            note_until_ = running_ + kNoteSeconds;
        }
        o.alive = alive;
    }
    if (running_ < note_until_) return;
    if (running_ < kHintSeconds) {
        if (note_ != hint_) note_ = hint_;
    } else if (!note_.empty()) {
        note_.clear();
    }
}

void HuntObjective::on_frame() {
    // After the level's set-up has woken its group and set the target, whatever order the
    // start-up steps ran in.
    if (!found_) find_targets();
    update_note();

    // The kills stop at the target: a kill after the last one counts for nothing more.
    const int kills = std::min(Constants::killCounter, std::max(Constants::totalEnemies, 0));
    if (progressText && (shown_kills_ != kills || shown_target_ != Constants::totalEnemies)) {
        shown_kills_ = kills;
        shown_target_ = Constants::totalEnemies;
        progressText->show("{} / {}", shown_kills_, shown_target_);
    }

    bearing_count_ = 0;
    const AnimalDamage* aimed = nullptr;
    std::size_t aimed_index = 0;
    if (camera_ && camera_->active_in_hierarchy()) {
        const engine::Transform& view = camera_->transform();
        const glm::vec3 eye = view.position();
        const glm::vec3 ahead = view.forward();
        float aimed_metres = aim_range;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            const AnimalDamage* d = targets_[i];
            if (d->is_destroyed() || d->animalLife <= 0 || !d->object().active_in_hierarchy()) continue;
            const glm::vec3 to = d->object().transform().position() + glm::vec3(0, kAnimalMiddle, 0) - eye;
            const float metres = glm::length(to);
            if (metres <= 0.01f) continue;
            // On the crosshair: the view's ray passes within the animal's half width of its middle.
            const float along = glm::dot(to, ahead);
            if (along > 0 && metres < aimed_metres && glm::length(to - ahead * along) < kAimHalfWidth) {
                aimed = d;
                aimed_index = i;
                aimed_metres = metres;
            }
            if (metres > compass_range) {
                sides_[i] = 0;
                continue;
            }
            const glm::vec2 flat_to(to.x, to.z), flat_ahead(ahead.x, ahead.z);
            if (glm::length(flat_ahead) < 1e-4f || glm::length(flat_to) < 1e-4f) continue;
            // Clockwise from above, seen from the view: positive is to the right.
            const float cross = flat_ahead.x * flat_to.y - flat_ahead.y * flat_to.x;
            const float degrees = glm::degrees(std::atan2(-cross, glm::dot(flat_ahead, flat_to)));
            sides_[i] = edge_side(degrees, std::max(compass_field, 1.0f) * 0.5f, sides_[i]);
            // Keep the nearest few, nearest first: an insertion into a short array.
            std::size_t at = bearing_count_;
            while (at > 0 && bearings_[at - 1].metres > metres) --at;
            if (at >= kMaxBearings) continue;
            for (std::size_t k = std::min(bearing_count_, kMaxBearings - 1); k > at; --k)
                bearings_[k] = bearings_[k - 1];
            Bearing& b = bearings_[at];
            b.degrees = degrees;
            b.metres = metres;
            b.side = sides_[i];
            fmt::format_to_n(b.distance, sizeof b.distance - 1, "{:.0f} m", metres).out[0] = '\0';
            bearing_count_ = std::min(bearing_count_ + 1, kMaxBearings);
        }
    }
    if (aimLabel && aimed != labelled_) {
        labelled_ = aimed;
        if (aimed) aimLabel->text = names_[aimed_index];
        aimLabel->object().set_active(aimed != nullptr);
    }
}

}  // namespace game
