/*
 * Words the refusal to play from what the store reports about its holder.
 */
#include "frontend/store_in_use.h"

#include "engine/prefs/pref_store.h"

namespace frontend {

std::string store_in_use_message(const engine::PrefStore& store) {
    if (!store.held_elsewhere()) return {};
    // A holder whose process id is not positive is left unnamed; with id 4211 the text reads
    // "already running (process 4211)".
    const std::string who = store.holder_pid() > 0 ? " (process " + std::to_string(store.holder_pid()) + ")" : "";
    return "hunt: the game is already running" + who + " with the preference store '" + store.file().string() +
           "'; this one stops without playing, so that neither loses progress. Close the other one, or give this "
           "one another store with --prefs.";
}

}  // namespace frontend
