/*
 * Sets up the hunt at start from the shared Constants::level, resetting the kill count there
 * before choosing what plays.
 */
#include "game/level/game_controller.h"

#include "engine/log/log.h"
#include "game/core/constants.h"

#include <array>

namespace game {

namespace {
constexpr std::array<int, 10> kKillTargets = {1, 3, 5, 7, 4, 6, 3, 5, 8, 10};
}

int GameController::kill_target(int level) {
    return level >= 1 && level <= 10 ? kKillTargets[static_cast<size_t>(level - 1)] : 0;
}

void GameController::on_start() {
    const int level = Constants::level;
    Constants::killCounter = 0;
    // Level 5 reads entry 4, a target of 4. Outside 1 to 10 the earlier totalEnemies stands.
    if (level >= 1 && level <= 10) Constants::totalEnemies = kill_target(level);

    // A level past either array has no spawn point or group: leave the scene as it is.
    const auto index = static_cast<size_t>(level - 1);
    // Level 0 would wrap to a huge unsigned index, so level < 1 is tested as well.
    if (level < 1 || index >= playerPosiotns.size() || index >= levelAnimies.size()) {
        engine::log::info("GameController: level {} has no spawn point or animal group", level);
        return;
    }
    if (playerPosiotns[index] && fps) fps->transform().set_position(playerPosiotns[index]->transform().position());
    if (levelAnimies[index]) levelAnimies[index]->set_active(true);
}

}  // namespace game
