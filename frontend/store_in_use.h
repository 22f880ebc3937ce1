// One store, one game: a game started on a preference store that a running game holds
// (a second double-click on the icon, say) stops at once and says so, instead of playing
// a session whose progress would be lost or would overwrite the other game's.
#pragma once

#include <string>

namespace engine {
class PrefStore;
}

namespace frontend {

// The exit code of a game that stopped because another one holds its store.
inline constexpr int kGameAlreadyRunning = 3;

// What to tell the player when another game holds `store`; empty when this game has it.
std::string store_in_use_message(const engine::PrefStore& store);

}  // namespace frontend
