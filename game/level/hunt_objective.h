// What the player hunts, told on screen: the objective dialogue names the level's target
// animals and their number ("Hunt 3 deer"), the HUD shows the kills of the target so far
// ("1 / 3", never past the target), an animal that counts is labelled while it is under
// the crosshair, and the nearest target animals in range are listed with their bearing for
// a compass strip. A short note goes with the strip: what its mark is, while the objective
// dialogue is up and in the level's first seconds, and which animal a kill that does not
// count was ("Fox: not a target").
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

    static constexpr float kHintSeconds = 6;  // s of running game time the mark's hint stays
    static constexpr float kNoteSeconds = 3;  // s a kill that does not count is told

    struct Bearing {
        float degrees = 0;  // the animal's bearing from the view's forward, clockwise from above
        float metres = 0;
        // Beyond the strip's field: the end it waits at, -1 left or +1 right (the nearer way
        // to turn, kept while the animal passes behind the player); 0 within the field.
        int side = 0;
        char distance[12] = {};  // "42 m"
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
    // The end of the strip a mark beyond its half field (degrees) waits at: the nearer way
    // round, but the side it had (-1, +1; 0 for none) until the bearing is clearly past
    // straight behind. 0 within the field.
    static int edge_side(float degrees, float half_field, int had);
    // The line that goes with the strip now, empty for none.
    const std::string& note() const { return note_; }

    void on_frame() override;

private:
    void find_targets();
    void update_note();

    bool found_ = false;
    engine::SceneObject* camera_ = nullptr;
    std::vector<AnimalDamage*> targets_;  // the level's animals that count, alive or dead
    std::vector<int> sides_;              // per target: the strip's end its mark last waited at
    struct Other {
        AnimalDamage* animal;
        std::string told;  // "Fox: not a target"
        bool alive;
    };
    std::vector<Other> others_;  // the level's animals that do not count
    std::string hint_;           // what the strip's mark is
    std::string note_;
    float running_ = 0;      // s of game time the level has run
    float note_until_ = -1;  // running time the kill note goes at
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
