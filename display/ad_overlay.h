// The advertisements as the window draws them, in our own art: the banner where the
// facade placed it, and the interstitial or video that covers the screen, with the
// network's name, "Advertisement", its close button (a video's once it has played, a
// countdown until then) and a video's skip button (a second close once it has played).
#pragma once

#include "display/ui_painter.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace display {

class AdOverlay {
public:
    // Appends the banner's and the covering ad's shapes for a screen of `screen` pixels,
    // and tells the networks the covering ad is on screen. The shapes' texts live in this
    // object until the next call.
    void collect(glm::vec2 screen, std::vector<UiShape>& out);

private:
    std::string banner_name_, name_, countdown_;
};

// How the window names a network on its ads ("video network").
std::string network_caption(const std::string& network);

}  // namespace display
