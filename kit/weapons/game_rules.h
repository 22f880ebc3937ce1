// What the kit's weapons and weapon holder ask of the game: how an animal takes a bullet,
// which animals count for the level's target, what happens as a reload begins, and the
// holder's two equip steps. The game implements GameRules and registers it with the engine
// (set_game_rules, from a service every engine starts with); without one the kit follows
// the do-nothing defaults of this class. The rules belong to the engine that holds them:
// a new engine starts from the game's registration again, so nothing outlives it.
#pragma once

#include "engine/scene/engine.h"

#include <memory>

namespace engine {
class SceneObject;
struct RaycastHit;
}  // namespace engine

namespace kit {

class Weapon;
class WeaponHolder;

class GameRules {
public:
    virtual ~GameRules() = default;

    // The bullet hit step for an object tagged "Animal" (or under one): true when the hit
    // counted, and the gun then shows flesh. By default no animal takes hits.
    virtual bool animal_hit(engine::SceneObject& animal, const engine::RaycastHit& hit);
    // Whether an animal counts towards the level's kill target. By default every one does.
    virtual bool counts_for_target(engine::SceneObject& animal);
    // First thing when a reload of `gun` begins, before its sound and its wait.
    virtual void reload_begins(Weapon& gun);
    // When the holder is enabled, before the kit's own enable work (the game equips its guns).
    virtual void holder_enabled(WeaponHolder& holder);
    // Once before the holder's first frame, before the kit's own start-up work.
    virtual void holder_starting(WeaponHolder& holder);
};

// Holds the engine's rules; one is part of every engine.
class GameRulesHolder : public engine::EngineService {
public:
    GameRules& rules() { return rules_ ? *rules_ : defaults_; }
    void set(std::unique_ptr<GameRules> rules) { rules_ = std::move(rules); }

private:
    std::unique_ptr<GameRules> rules_;
    GameRules defaults_;
};
// Before every service that may register rules (the game's come at 10).
HUNT_SERVICE(GameRulesHolder, 5);

// The rules of the running engine; the defaults when no engine runs.
GameRules& game_rules();
// Gives the running engine these rules (nullptr: the defaults again) for as long as it runs.
void set_game_rules(std::unique_ptr<GameRules> rules);

}  // namespace kit
