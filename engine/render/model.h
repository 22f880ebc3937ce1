// What a front end draws for a scene object: a mesh generated in code, chosen by name,
// with a colour and a size. Scene data only; the engine itself draws nothing.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/type_registry.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {

class Model : public Component {
public:
    // Generated mesh by name: "box", "sphere", "capsule", "tree", "rock", "post", and the
    // game's animals, people and guns, each by its own name (the front end's mesh list).
    // A front end draws the model file of that name when it has one (assets/models/), and a
    // name it knows neither way as a box.
    std::string mesh = "box";
    glm::vec4 color{1, 1, 1, 1};  // rgba 0..1
    glm::vec3 size{1, 1, 1};      // metres, applied before the object's own transform
    glm::vec3 offset{0, 0, 0};    // metres from the object's origin, in its own axes
    bool view_model = false;      // the held gun: drawn over the world from the camera
};

HUNT_COMPONENT(Model, HUNT_FIELD(mesh), HUNT_FIELD(color), HUNT_FIELD(size), HUNT_FIELD(offset),
               HUNT_FIELD(view_model));

}  // namespace engine
