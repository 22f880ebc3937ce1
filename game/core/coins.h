// Arithmetic on the coin balance, which is a 32-bit integer in the preference store, and
// the way the game writes an amount of coins on screen.
#pragma once

#include "engine/ui/widgets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

// The balance plus `amount`, held within the 32-bit range instead of wrapping round.
inline int32_t add_coins(int32_t balance, int32_t amount) {
    const int64_t sum = int64_t{balance} + amount;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Shows the amount as "<coins> $" (a balance or a price); nothing when the text is unset.
inline void show_coins(engine::Text* text, int32_t coins) {
    if (text) text->show("{} $", coins);
}

}  // namespace game
