// The manager half of the in-level player controls. While enabled it turns the hub's
// control events into the kit's input state (fire, zoom, sprint, jump, gun change), runs
// the sniper scope (zoom slider and overlay), and keeps the HUD current: the health bar
// follows the player's hit points and the ammunition text the current gun. A health bar
// at exactly 0 raises GameFailed every frame until the level's failure flag is set.
//
// The current gun is the player's weapon holder's gun in hand while its object is active;
// without a holder, the first active object tagged "gun" and the kit weapon on it or its
// nearest ancestor. Its model is that weapon's child "Mesh". The HUD refreshes every
// frame, but a text is written only when what it shows has changed; the refresh also puts
// the zoom slider away once the zoom is let go and the kit no longer reports zoomed.
//
// A press and its release can both come before any step of the kit reads the held flag (a
// quick tap between two frames, or a window's whole batch of events handled at once at a
// low frame rate): such a release waits until the step that reads the flag has run once, so
// the tap counts once. Fire, zoom and gun change are read by the frame's steps, run and
// jump by the physics steps (a fast frame may run none).
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"
#include "game/core/hub_subscriptions.h"

#include <array>
#include <cstdint>

namespace engine {
class SceneObject;
}
namespace kit {
class PlayerBody;
class PlayerInput;
class Weapon;
class WeaponHolder;
}  // namespace kit

namespace game {

class PlayerUIManager : public engine::Component {
public:
    engine::SceneObject* playerInputObject = nullptr;  // the player: kit input and player body
    engine::Slider* playerHealthSlider = nullptr;      // the health bar
    engine::Text* ammoText = nullptr;                  // "rounds left/ammunition"
    engine::SceneObject* ZoomImage = nullptr;          // the scope overlay, shown while a sniper is zoomed
    engine::Slider* ZoomSlider = nullptr;              // degrees: its value is the gun's zoom field of view

    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_after_frame() override;

    // The current gun's kit weapon, or nullptr when there is none in hand.
    kit::Weapon* current_gun() const;

private:
    void FirePressed();
    void FireReleased();
    void ZoomPressed();
    void ZoomReleased();
    void GunChangePressed();
    void GunChangeReleased();
    void RunPressed();
    void RunReleased();
    void PlayerHealth();
    void AmmoCount();
    void ZoomValueChange();
    void JumpPressed();
    void JumpUnPressed();

    engine::Routine waitForSniperZoom();
    // Hides the zoom slider once the zoom is let go and the kit no longer reports zoomed.
    void put_scope_away();

    // The kit's held inputs the on-screen buttons drive.
    enum Hold { Fire, Zoom, GunChange, Run, Jump, kHolds };
    struct Held {
        bool unseen = false;       // pressed, and no step that reads the flag has run since
        bool release_due = false;  // let go while unseen: cleared once a step has read it
        uint64_t steps_at_press = 0;
    };
    void press(Hold hold);
    void release(Hold hold);
    static void write(kit::PlayerInput& in, Hold hold, bool down);

    static const HubSubscriptions<PlayerUIManager> kSubscriptions;  // the hub handlers above

    kit::PlayerInput* input() const;
    kit::PlayerBody* body() const;
    kit::WeaponHolder* holder() const;
    // The gun's model, the weapon object's child "Mesh"; nullptr when either is missing.
    static engine::SceneObject* mesh_of(const kit::Weapon* gun);

    // The player's parts, taken once for the player they were found on.
    struct Parts {
        const engine::SceneObject* player = nullptr;
        kit::PlayerInput* input = nullptr;
        kit::PlayerBody* body = nullptr;
        kit::WeaponHolder* holder = nullptr;
    };
    const Parts& parts() const;
    mutable Parts parts_;
    // What the ammunition text shows now; a gun of nullptr until it first shows a gun.
    const kit::Weapon* shown_gun_ = nullptr;
    int shown_rounds_ = 0;
    int shown_ammo_ = 0;
    std::array<Held, kHolds> held_{};
};

HUNT_COMPONENT_NAMED(PlayerUIManager, "_PlayerUIManager", HUNT_FIELD(playerInputObject).required(),
                     HUNT_FIELD(playerHealthSlider).required(), HUNT_FIELD(ammoText).required(),
                     HUNT_FIELD(ZoomImage).required(), HUNT_FIELD(ZoomSlider).required());

}  // namespace game
