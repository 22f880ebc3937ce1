// The clips the game synthesises, registered with the engine's synthesiser by name: every
// gun's shot, reload and empty click ("shot_rifle", "reload_sniper", "empty_pistol"; the
// NPCs' "reload" is a rifle's), each animal's death cry, call, growl and bite
// ("death_deer", "call_fox", "growl_wolf", "attack_bear"), the walking and running
// footsteps in grass, a bullet's thud in flesh, the interface's click, alert and level
// jingles, the forest's wind and leaves, its birds ("bird_1" to "bird_4") and the menus'
// theme. A sound file of a clip's name in the data folder's
// sounds/ plays in place of the clip made here.
#pragma once

#include "engine/audio/clip_synth.h"

#include <vector>

namespace game {

// The game's clip recipes, in the order they are registered.
const std::vector<engine::ClipRecipe>& game_clips();

}  // namespace game
