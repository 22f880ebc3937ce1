#include "game/player/player_ui_manager.h"

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"

#include <algorithm>

namespace game {

namespace {
void set_active(engine::SceneObject* o, bool on) {
    if (o && !o->is_destroyed()) o->set_active(on);
}
}  // namespace

const HubSubscriptions<PlayerUIManager> PlayerUIManager::kSubscriptions = {
    {EventManager::FirePressed, &PlayerUIManager::FirePressed},
    {EventManager::FireReleased, &PlayerUIManager::FireReleased},
    {EventManager::ZoomPressed, &PlayerUIManager::ZoomPressed},
    {EventManager::ZoomReleased, &PlayerUIManager::ZoomReleased},
    {EventManager::GunChangePressed, &PlayerUIManager::GunChangePressed},
    {EventManager::GunChangeReleased, &PlayerUIManager::GunChangeReleased},
    {EventManager::RunPressed, &PlayerUIManager::RunPressed},
    {EventManager::RunReleased, &PlayerUIManager::RunReleased},
    {EventManager::PlayerHealth, &PlayerUIManager::PlayerHealth},
    {EventManager::AmmoCount, &PlayerUIManager::AmmoCount},
    {EventManager::ZoomValueChange, &PlayerUIManager::ZoomValueChange},
    {EventManager::JumpPressed, &PlayerUIManager::JumpPressed},
    {EventManager::JumpUnPressed, &PlayerUIManager::JumpUnPressed},
};

void PlayerUIManager::on_enable() { kSubscriptions.subscribe(this); }

void PlayerUIManager::on_disable() {
    kSubscriptions.unsubscribe(this);
    // A release still waiting for its step lets go now: the flag must not stay held.
    kit::PlayerInput* in = input();
    for (int h = 0; h < kHolds; ++h) {
        if (held_[h].release_due && in) write(*in, static_cast<Hold>(h), false);
        held_[h] = {};
    }
}

void PlayerUIManager::on_start() {
    if (ZoomSlider) ZoomSlider->object().set_active(false);
    if (playerHealthSlider) {
        if (kit::PlayerBody* b = body()) playerHealthSlider->max_value = b->hit_points;
    }
}

const PlayerUIManager::Parts& PlayerUIManager::parts() const {
    engine::SceneObject* player = playerInputObject && !playerInputObject->is_destroyed() ? playerInputObject : nullptr;
    // Looked up again when the player changes or a part found before has gone.
    const bool gone = (parts_.input && parts_.input->is_destroyed()) || (parts_.body && parts_.body->is_destroyed()) ||
                      (parts_.holder && parts_.holder->is_destroyed());
    if (player != parts_.player || gone) {
        parts_ = {};
        parts_.player = player;
        if (player) {
            parts_.input = player->get_component<kit::PlayerInput>();
            parts_.body = player->get_component<kit::PlayerBody>();
            parts_.holder = player->get_component_in_children<kit::WeaponHolder>(true);
        }
    }
    return parts_;
}

void PlayerUIManager::write(kit::PlayerInput& in, Hold hold, bool down) {
    switch (hold) {
        case Fire: in.fire_held = down; break;
        case Zoom: in.zoom_held = down; break;
        case GunChange: in.wheel = down ? 1.0f : 0.0f; break;
        case Run: in.sprint_held = down; break;
        case Jump: in.jump_pressed = down; break;
        case kHolds: break;
    }
}

void PlayerUIManager::press(Hold hold) {
    kit::PlayerInput* in = input();
    if (!in) return;
    write(*in, hold, true);
    held_[hold] = {true, false, engine::time().physics_step_count};
    wake();
}

void PlayerUIManager::release(Hold hold) {
    kit::PlayerInput* in = input();
    if (!in) return;
    Held& h = held_[hold];
    if (h.unseen) h.release_due = true;
    else write(*in, hold, false);
}

void PlayerUIManager::on_after_frame() {
    // The frame's steps have read fire, zoom and the wheel by now; run and jump only once a
    // physics step has run since the press.
    const uint64_t steps = engine::time().physics_step_count;
    bool waiting = false;
    for (int k = 0; k < kHolds; ++k) {
        Held& h = held_[k];
        if (!h.unseen) continue;
        if ((k == Run || k == Jump) && steps == h.steps_at_press) {
            waiting = true;
            continue;
        }
        h.unseen = false;
        if (!h.release_due) continue;
        h.release_due = false;
        if (kit::PlayerInput* in = input()) write(*in, static_cast<Hold>(k), false);
    }
    if (!waiting) sleep();
}

kit::PlayerInput* PlayerUIManager::input() const { return parts().input; }

kit::PlayerBody* PlayerUIManager::body() const { return parts().body; }

kit::WeaponHolder* PlayerUIManager::holder() const { return parts().holder; }

kit::Weapon* PlayerUIManager::current_gun() const {
    if (const kit::WeaponHolder* h = holder()) {
        // The holder keeps its gun in hand active and puts every other gun away.
        kit::Weapon* gun = h->current();
        return gun && gun->object().active_in_hierarchy() ? gun : nullptr;
    }
    engine::SceneObject* tagged = scene().find_with_tag("gun");
    return tagged ? tagged->get_component_in_parent<kit::Weapon>() : nullptr;
}

engine::SceneObject* PlayerUIManager::mesh_of(const kit::Weapon* gun) {
    return gun ? gun->object().find_child("Mesh") : nullptr;
}

void PlayerUIManager::FirePressed() {
    engine::log::info("Fire Button pressed");
    press(Fire);
}

void PlayerUIManager::FireReleased() {
    engine::log::info("Fire Button released");
    release(Fire);
}

void PlayerUIManager::ZoomPressed() {
    const kit::Weapon* gun = current_gun();
    press(Zoom);
    // A gun with an aiming crosshair zooms on the kit's own; without a gun there is no scope.
    if (!gun || gun->show_aiming_crosshair) return;
    if (ZoomSlider) ZoomSlider->object().set_active(true);
    start_routine(waitForSniperZoom());
}

engine::Routine PlayerUIManager::waitForSniperZoom() {
    co_await engine::wait_seconds(0.2f);
    const kit::PlayerBody* b = body();
    if (!b || !b->zoomed) co_return;
    // The gun in hand now: a switch in the meantime hides the new gun's model, as the
    // release shows it again.
    set_active(mesh_of(current_gun()), false);
    set_active(ZoomImage, true);
}

void PlayerUIManager::ZoomReleased() {
    release(Zoom);
    const kit::Weapon* gun = current_gun();
    if (!gun || gun->show_aiming_crosshair) return;
    const kit::PlayerBody* b = body();
    if (ZoomSlider && !(b && b->zoomed)) ZoomSlider->object().set_active(false);
    set_active(ZoomImage, false);
    set_active(mesh_of(gun), true);
}

void PlayerUIManager::GunChangePressed() { press(GunChange); }

void PlayerUIManager::GunChangeReleased() { release(GunChange); }

void PlayerUIManager::RunPressed() { press(Run); }

void PlayerUIManager::RunReleased() { release(Run); }

void PlayerUIManager::JumpPressed() { press(Jump); }

void PlayerUIManager::JumpUnPressed() { release(Jump); }

void PlayerUIManager::PlayerHealth() {
    const kit::PlayerBody* b = body();
    if (!playerHealthSlider || !b) return;
    // The bar clamps the hit points into its own range; it calls no bindings, as the
    // health bar is no control.
    playerHealthSlider->value =
        std::clamp(b->hit_points, std::min(playerHealthSlider->min_value, playerHealthSlider->max_value),
                   std::max(playerHealthSlider->min_value, playerHealthSlider->max_value));
    if (playerHealthSlider->value == 0 && !Constants::GameFailed) EventManager::GameFailed.raise();
}

// The kit clears its zoomed state in its camera's next update, so at the release it may
// still read zoomed and the slider stays: the refresh puts it away once the zoom is let go
// and the kit has caught up, whatever order the updates ran in.
void PlayerUIManager::put_scope_away() {
    if (!ZoomSlider || !ZoomSlider->object().active_self()) return;
    const kit::PlayerInput* in = input();
    const kit::PlayerBody* b = body();
    if ((in && in->zoom_held) || (b && b->zoomed)) return;
    ZoomSlider->object().set_active(false);
}

void PlayerUIManager::AmmoCount() {
    put_scope_away();
    const kit::Weapon* gun = current_gun();
    if (!gun || !ammoText) return;
    if (gun == shown_gun_ && gun->bullets_left == shown_rounds_ && gun->ammo == shown_ammo_) return;
    shown_gun_ = gun;
    shown_rounds_ = gun->bullets_left;
    shown_ammo_ = gun->ammo;
    ammoText->show("{}/{}", shown_rounds_, shown_ammo_);
}

void PlayerUIManager::ZoomValueChange() {
    kit::Weapon* gun = current_gun();
    if (gun && ZoomSlider) gun->zoom_fov = ZoomSlider->value;
}

}  // namespace game
