// The game's rules for the kit's weapons and weapon holder, registered with every engine:
// a hit on a living animal costs it 2 life points (game/level/weapon_hit_rule.h), target
// animals that are not dying count for the kill target, a reload ends a sniper zoom
// (through ZoomReleased), and the holder equips the gun chosen in the shop and presses the
// gun change at its start (game/player/weapon_holder_steps.h).
#pragma once

#include "engine/scene/engine.h"
#include "kit/weapons/game_rules.h"

namespace game {

class HuntRules : public kit::GameRules {
public:
    bool animal_hit(engine::SceneObject& animal, const engine::RaycastHit& hit) override;
    bool counts_for_target(engine::SceneObject& animal) override;
    void reload_begins(kit::Weapon& gun) override;
    void holder_enabled(kit::WeaponHolder& holder) override;
    void holder_starting(kit::WeaponHolder& holder) override;
};

// Gives each engine the game's rules as it starts (after the kit's holder of them).
class HuntRulesRegistration : public engine::EngineService {
public:
    HuntRulesRegistration();
};
HUNT_SERVICE(HuntRulesRegistration, 10);

}  // namespace game
