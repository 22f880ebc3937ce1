// What the player hunts, told on screen: the objective dialogue names the level's target
// animals and their number ("Hunt 3 deer"), the HUD shows the kills of the target so far
// ("1 / 3"), an animal that counts is labelled while it is under the crosshair, and the
// nearest target animals in range are listed with their bearing for a compass strip.
// The target animals are those of the level's animal group that count towards the kill
// target; their species is the animal's name.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"
#include "game/level/game_controller.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace game {

class AnimalDamage;

class HuntObjective : public engine::Component {
public:
    static constexpr std::size_t kMaxBearings = 4;

    GameController* levels = nullptr;             // the level set-up: which group of animals plays
    engine::Text* objectiveTargetText = nullptr;  // in the objective dialogue: "Hunt 3 deer"
    engine::Text* progressText = nullptr;         // on the HUD: target kills so far, "1 / 3"
    engine::Text* missionText = nullptr;          // on the HUD: the objective's words, through the level
    engine::Text* aimLabel = nullptr;             // shown while a target animal is under the crosshair
    engine::Widget* compass = nullptr;            // the strip a front end draws the bearings in
    float compass_range = 150;                    // metres: target animals farther away are not shown
    float compass_field = 180;                    // degrees of bearing across the strip's width
    float aim_range = 200;                        // metres: farther animals get no label

    struct Bearing {
        float degrees = 0;  // the animal's bearing from the view's forward, clockwise from above
        float metres = 0;
    };
    // The nearest living target animals in range, nearest first (at most kMaxBearings).
    const Bearing* bearings(std::size_t& count) const {
        count = bearing_count_;
        return bearings_.data();
    }
    // The objective's words for a group: "Hunt 3 deer", "Hunt 1 wolf", "Hunt 5 deer or foxes".
    static std::string hunt_text(int target, const std::vector<std::string>& species);
    // True for an animal that counts towards the kill target and is alive.
    static bool counts(const engine::SceneObject& animal);

    void on_frame() override;

private:
    void find_targets();

    bool found_ = false;
    engine::SceneObject* camera_ = nullptr;
    std::vector<AnimalDamage*> targets_;  // the level's animals that count, alive or dead
    std::array<Bearing, kMaxBearings> bearings_{};
    std::size_t bearing_count_ = 0;
    std::vector<std::string> names_;  // species per target, as the label shows it
    int shown_kills_ = -1, shown_target_ = -1;
    const AnimalDamage* labelled_ = nullptr;
};

HUNT_COMPONENT(HuntObjective, HUNT_FIELD(levels), HUNT_FIELD(objectiveTargetText), HUNT_FIELD(progressText),
               HUNT_FIELD(missionText), HUNT_FIELD(aimLabel), HUNT_FIELD(compass), HUNT_FIELD(compass_range),
               HUNT_FIELD(compass_field), HUNT_FIELD(aim_range));

}  // namespace game
