// A ray probe: every frame it casts a 20-unit ray straight ahead of its object, logs the
// name of what the ray hits and keeps the ray as a green debug line for the front end.
#pragma once

#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

namespace game {

class raycasttest : public engine::Component {
private:
    struct Ray {
        glm::vec3 origin{0};
        glm::vec3 direction{0, 0, 1};
    };
    Ray ray;                 // unused
    engine::RaycastHit hit;  // the last cast's result

public:
    // This frame's debug line: from, to and colour (green).
    struct DebugLine {
        glm::vec3 from{0};
        glm::vec3 to{0};
        glm::vec4 color{0, 1, 0, 1};
    };
    const DebugLine& debug_line() const { return line_; }

    void on_frame() override;

private:
    DebugLine line_;
};

HUNT_COMPONENT(raycasttest);

}  // namespace game
