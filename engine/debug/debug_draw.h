// Debug shapes for the current frame: components add coloured lines and spheres, a front
// end draws them. Nothing is collected while the switch is off (the default). The shapes
// of a frame are dropped when the first shape of a later frame comes in, so a front end
// that draws after the frame's updates sees exactly that frame's shapes.
#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace engine::debug {

struct Line {
    glm::vec3 from{0};
    glm::vec3 to{0};
    glm::vec3 color{1};  // linear RGB, 0..1
};

struct Sphere {
    glm::vec3 center{0};
    float radius = 0.2f;  // m
    glm::vec3 color{1};
};

inline constexpr glm::vec3 kRed{1, 0, 0};
inline constexpr glm::vec3 kGreen{0, 1, 0};
inline constexpr glm::vec3 kYellow{1, 0.92f, 0.016f};

// The global switch; off by default.
bool enabled();
void set_enabled(bool on);

// Adds a shape to this frame's list; ignored while the switch is off.
void line(glm::vec3 from, glm::vec3 to, glm::vec3 color);
void sphere(glm::vec3 center, float radius, glm::vec3 color);

// This frame's shapes (empty when the last shape came in an earlier frame).
const std::vector<Line>& lines();
const std::vector<Sphere>& spheres();
// Drops every shape now.
void clear();

}  // namespace engine::debug
