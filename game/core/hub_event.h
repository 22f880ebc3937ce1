// One event of the hub: a multicast list of (subscriber, handler) pairs with no
// arguments, called in subscription order (see Multicast for what a raise guarantees).
#pragma once

#include "game/core/multicast.h"

namespace game {

using HubEvent = Multicast<>;

}  // namespace game
