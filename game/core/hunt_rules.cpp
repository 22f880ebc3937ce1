/*
 * Passes the kit's weapon callbacks on to the game's own functions and the event hub; constructing
 * the registration installs these rules in the kit.
 */
#include "game/core/hunt_rules.h"

#include "game/core/event_manager.h"
#include "game/level/weapon_hit_rule.h"
#include "game/player/weapon_holder_steps.h"

#include <memory>

namespace game {

bool HuntRules::animal_hit(engine::SceneObject& animal, const engine::RaycastHit&) { return game::animal_hit(animal); }
// Without `game::` the name would find this member first and call itself without end.
bool HuntRules::counts_for_target(engine::SceneObject& animal) { return game::counts_for_target(animal); }
void HuntRules::reload_begins(kit::Weapon&) { EventManager::ZoomReleased.raise(); }
void HuntRules::holder_enabled(kit::WeaponHolder& holder) { equip_chosen_gun(holder); }
void HuntRules::holder_starting(kit::WeaponHolder& holder) { start_gun_change(holder); }

HuntRulesRegistration::HuntRulesRegistration() { kit::set_game_rules(std::make_unique<HuntRules>()); }

}  // namespace game
