/*
 * Turns the shop's choice, held in Constants, into the state of the weapon holder.
 * equip_chosen_gun rewrites one slot of the weapon order and makes it the holder's first weapon;
 * start_gun_change reads the same choice and may run gun_change(), which reaches the input through
 * hub events, not through the holder.
 */
#include "game/player/weapon_holder_steps.h"

#include "engine/log/log.h"
#include "engine/scene/scene_object.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <vector>

namespace game {

namespace {
// Gives null for an empty position, a destroyed object or one without a weapon, so callers pass
// slots unchecked.
kit::Weapon* weapon_of(engine::SceneObject* o) {
    return o && !o->is_destroyed() ? o->get_component<kit::Weapon>() : nullptr;
}

// Puts entry `number` of `list` at the chosen slot; a scene whose list is too short keeps
// the slot's gun and says so.
void place(kit::WeaponHolder& holder, const std::vector<engine::SceneObject*>& list, const char* list_name,
           int32_t number) {
    // A list of 3 guns accepts 0 to 2; -1 and 3 both end here.
    if (number < 0 || static_cast<std::size_t>(number) >= list.size()) {
        engine::log::warn("weapon holder on '{}': {} has no gun number {}; position {} keeps its gun",
                          holder.object().name(), list_name, number, kChosenGunSlot);
        return;
    }
    holder.weapon_order[kChosenGunSlot] = list[static_cast<std::size_t>(number)];
}
}  // namespace

// One filled list is enough, so the chosen category's own list may still be empty; place() handles
// that.
bool shop_holder(const kit::WeaponHolder& holder) {
    return !holder.sniper_list.empty() || !holder.rifle_list.empty() || !holder.pistol_list.empty();
}

void equip_chosen_gun(kit::WeaponHolder& holder) {
    if (!shop_holder(holder)) return;
    // Must come before place(): the gun it replaces leaves the order and could no longer be
    // reached here to lose its flag.
    for (engine::SceneObject* o : holder.weapon_order)
        if (kit::Weapon* w = weapon_of(o)) w->carried = false;
    // An order of 3 positions grows to 5, with positions 3 and 4 empty.
    if (holder.weapon_order.size() <= kChosenGunSlot) {
        // The slot must exist for the chosen gun: empty positions are no guns to the kit.
        engine::log::warn("weapon holder on '{}': the weapon order has {} positions, fewer than {}; it is extended",
                          holder.object().name(), holder.weapon_order.size(), kChosenGunSlot + 1);
        holder.weapon_order.resize(kChosenGunSlot + 1, nullptr);
    }
    const GunType type = Constants::constSelectedGunType;
    const int32_t number = Constants::constSelectedGunNumber;
    if (type == GunType::Pistol) {
        place(holder, holder.pistol_list, "the pistol list", number);
        engine::log::info("pistol");
    }
    if (type == GunType::Rifle) {
        place(holder, holder.rifle_list, "the rifle list", number);
        engine::log::info("Rifle");
    }
    if (type == GunType::Sniper) {
        place(holder, holder.sniper_list, "the sniper list", number);
        engine::log::info("sniper");
    }
    // Reads the slot again instead of the choice, so when place() kept the old gun, that gun is
    // the one carried.
    if (kit::Weapon* w = weapon_of(holder.weapon_order[kChosenGunSlot])) w->carried = true;
    holder.first_weapon = kChosenGunSlot;
}

void start_gun_change(kit::WeaponHolder& holder) {
    if (!shop_holder(holder)) return;
    const GunType type = Constants::constSelectedGunType;
    const int32_t number = Constants::constSelectedGunNumber;
    // The shotgun and the m1911 are left as the holder selects them.
    if ((type == GunType::Rifle && number == 3) || (type == GunType::Pistol && number == 0)) return;
    // Returns at once; the press is raised by the routine, which runs on the holder.
    holder.start_routine(gun_change());
}

engine::Routine gun_change() {
    EventManager::GunChangePressed.raise();
    co_await engine::wait_seconds(2);
    EventManager::GunChangeReleased.raise();
}

}  // namespace game
