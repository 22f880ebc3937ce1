#include "game/level/animal_damage.h"

#include "engine/log/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_behaviour.h"
#include "game/core/coins.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/level/sound_manager.h"

namespace game {

void AnimalDamage::on_start() { anim = get_component<engine::Animation>(); }

void AnimalDamage::AnimalDamaged(float damageAmount) {
    animalLife -= damageAmount;
    object().wake_components();  // its voice hears the strike
    // The animal's behaviour, of either kind, learns of the hit.
    if (const AnimalBehaviour behaviour = animal_behaviour(object())) *behaviour.hitted = true;
    if (animalLife <= 0) AnimalDie();
}

void AnimalDamage::AnimalDie() {
    if (const AnimalBehaviour behaviour = animal_behaviour(object())) *behaviour.animalDie = true;

    if (anim && dieAnim) anim->play(dieAnim->name);

    auto& prefs = engine::Engine::current().prefs();
    int coins = prefs.get_int(Constants::totalCoins);
    engine::log::info("{}", coins);              // the balance before the reward
    coins = add_coins(coins, animalKillReward);  // a full purse stays full
    prefs.set_int(Constants::totalCoins, coins);
    engine::log::info("{}", coins);  // and after it

    if (targetKilling) {
        ++Constants::killCounter;
        // Equality only: kills beyond the target complete nothing more.
        if (Constants::killCounter == Constants::totalEnemies) EventManager::GameCompleted.raise();
    }

    engine::SceneObject* sounds = engine::active_scene().find("SoundManager");
    SoundManager* manager = sounds ? sounds->get_component<SoundManager>() : nullptr;
    if (manager) manager->PlayAnimalSound(object().name());
    else engine::log::info("AnimalDie: no SoundManager in the scene for {}", object().name());

    scene().destroy(object(), 3.0f);
}

void AnimalDamage::GameCompleted() { EventManager::GameCompleted.raise(); }

}  // namespace game
