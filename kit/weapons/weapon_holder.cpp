#include "kit/weapons/weapon_holder.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_input.h"
#include "kit/weapons/game_rules.h"
#include "kit/weapons/weapon.h"

#include <algorithm>
#include <vector>

namespace kit {

Weapon* WeaponHolder::weapon_at(int position) const {
    if (position < 0 || position >= static_cast<int>(weapon_order.size())) return nullptr;
    engine::SceneObject* o = weapon_order[static_cast<std::size_t>(position)];
    return o && !o->is_destroyed() ? o->get_component<Weapon>() : nullptr;
}

Weapon* WeaponHolder::current() const {
    // Asked for several times a frame (the rig, the HUD): the search of the gun's
    // components is made again only when the gun in hand or its object changes.
    const engine::SceneObject* o =
        current_weapon >= 0 && current_weapon < static_cast<int>(weapon_order.size())
            ? weapon_order[static_cast<std::size_t>(current_weapon)]
            : nullptr;
    if (!o || o->is_destroyed()) return nullptr;
    if (o != current_object_ || !current_gun_ || current_gun_->is_destroyed()) {
        current_object_ = o;
        current_gun_ = weapon_at(current_weapon);
    }
    return current_gun_;
}

bool WeaponHolder::carried(int position) const {
    const Weapon* w = weapon_at(position);
    return w && w->carried;
}

void WeaponHolder::on_enable() {
    // The game equips first: it may replace a gun of the order and set the carried flags.
    // The guns it replaces are put away with the others.
    std::vector<engine::SceneObject*> known = weapon_order;
    game_rules().holder_enabled(*this);
    for (const auto* list : {&weapon_order, &sniper_list, &rifle_list, &pistol_list})
        known.insert(known.end(), list->begin(), list->end());

    engine::SceneObject& owner = input_object ? *input_object : object();
    input_ = owner.get_component<PlayerInput>();
    last_wheel_ = 0;  // a wheel already turned when the level starts is a turn
    switching_ = false;
    current_weapon = -1;
    for (engine::SceneObject* o : known) {
        if (!o || o->is_destroyed()) continue;
        if (Weapon* w = o->get_component<Weapon>()) w->attach(this);
        o->set_active(false);
    }
    int first = carried(first_weapon) ? first_weapon : -1;
    for (int i = 0; first < 0 && i < static_cast<int>(weapon_order.size()); ++i)
        if (carried(i)) first = i;
    if (first < 0) return;
    current_weapon = first;
    weapon_order[static_cast<std::size_t>(first)]->set_active(true);
    if (Weapon* w = current()) w->set_drawn(1);
}

void WeaponHolder::on_disable() {
    // A switch broken off here would leave both guns half drawn: the next enable starts afresh.
    stop_all_routines();
    switching_ = false;
}

void WeaponHolder::on_start() { game_rules().holder_starting(*this); }

void WeaponHolder::on_frame() {
    if (!input_) return;
    const float wheel = input_->wheel;
    // A turn of the wheel is its rising edge: a held value changes guns once.
    if (wheel > 0 && last_wheel_ <= 0) select_next(+1);
    else if (wheel < 0 && last_wheel_ >= 0) select_next(-1);
    last_wheel_ = wheel;
}

void WeaponHolder::select_next(int step) {
    const int n = static_cast<int>(weapon_order.size());
    if (n == 0 || step == 0) return;
    const int from = current_weapon < 0 ? (step > 0 ? -1 : 0) : current_weapon;
    for (int k = 1; k <= n; ++k) {
        const int i = ((from + step * k) % n + n) % n;
        if (carried(i)) {
            select(i);
            return;
        }
    }
}

void WeaponHolder::select(int position) {
    if (switching_ || position == current_weapon || !carried(position) || !is_enabled()) return;
    start_routine(switch_to(position));
}

engine::Routine WeaponHolder::switch_to(int position) {
    switching_ = true;
    const float half = std::max(0.0f, switch_time) * 0.5f;
    // Holster the gun in hand: it sinks out of view, then goes inactive.
    if (Weapon* old = current()) {
        for (float t = 0; t < half;) {
            co_await engine::next_frame();
            t += engine::time().frame_time;
            old->set_drawn(1 - std::min(1.0f, t / half));
        }
        old->object().set_active(false);
        old->set_drawn(1);  // put away at rest, as the scene has it
    }
    // Draw the next one.
    current_weapon = position;
    Weapon* next = current();
    if (next) {
        next->object().set_active(true);
        next->set_drawn(half > 0 ? 0 : 1);
        for (float t = 0; t < half;) {
            co_await engine::next_frame();
            t += engine::time().frame_time;
            next->set_drawn(std::min(1.0f, t / half));
        }
    }
    switching_ = false;
}

}  // namespace kit
