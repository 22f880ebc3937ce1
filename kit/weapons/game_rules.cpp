/*
 * Finds the rules in force: the running engine's holder supplies them, and a shared static default
 * set answers when there is no engine or holder.
 */
#include "kit/weapons/game_rules.h"

#include <cassert>

namespace kit {

bool GameRules::animal_hit(engine::SceneObject&, const engine::RaycastHit&) { return false; }
bool GameRules::counts_for_target(engine::SceneObject&) { return true; }
void GameRules::reload_begins(Weapon&) {}
void GameRules::holder_enabled(WeaponHolder&) {}
void GameRules::holder_starting(WeaponHolder&) {}

GameRules& game_rules() {
    static GameRules defaults;
    if (!engine::Engine::exists()) return defaults;
    GameRulesHolder* holder = engine::Engine::current().service<GameRulesHolder>();
    return holder ? holder->rules() : defaults;
}

// The holder takes ownership and destroys its previous rules, so a reference from game_rules()
// must not be kept across this call.
void set_game_rules(std::unique_ptr<GameRules> rules) {
    GameRulesHolder* holder = engine::Engine::current().service<GameRulesHolder>();
    assert(holder && "set_game_rules needs a running engine with its rules holder (registered at order 5)");
    holder->set(std::move(rules));
}

}  // namespace kit
