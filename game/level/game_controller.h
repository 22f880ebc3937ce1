// Adapts the hunt scene to the level chosen in level selection: the kill target, the
// player's spawn point and the level's group of animals.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"

#include <vector>

namespace game {

class GameController : public engine::Component {
public:
    std::vector<engine::SceneObject*> playerPosiotns;  // spawn marker per level (entry level - 1)
    std::vector<engine::SceneObject*> levelAnimies;    // animal group per level, saved inactive
    engine::SceneObject* fps = nullptr;                // the player, moved to the spawn marker

    void on_start() override;

    // The kill target of levels 1 to 10; 0 for any other level.
    static int kill_target(int level);
};

HUNT_COMPONENT(GameController, HUNT_FIELD(playerPosiotns).required(), HUNT_FIELD(levelAnimies).required(),
               HUNT_FIELD(fps).required());

}  // namespace game
