// The player's feedback the front end adds over the view: a hit marker when one of the
// player's bullets strikes flesh (an animal that took the hit, an NPC), a red flash when the
// player is hurt, and a cue pointing at the animal or NPC that dealt the damage. It reads
// the frame's events after each frame; times are real seconds, so the marks fade even while
// the game stands still.
#pragma once

#include "display/ui_painter.h"

#include <vector>

namespace engine {
class FrameEvents;
class Scene;
}  // namespace engine

namespace display {

class Feedback {
public:
    static constexpr double kHitMarkerTime = 0.25;  // s
    static constexpr double kFlashTime = 0.35;      // s
    static constexpr double kCueTime = 1.5;         // s

    // Takes in the flesh hits and the damage to the player of the frame just run (`events`
    // is that frame's list, `scene` the scene it ran).
    void update(const engine::FrameEvents& events, engine::Scene& scene, double real_time);
    // The marks to draw now over a screen of `screen` pixels.
    void collect(std::vector<UiShape>& out, glm::vec2 screen, double real_time) const;
    // A new scene: nothing carries over.
    void reset();

    bool hit_marker_shown(double real_time) const { return real_time < hit_until_; }
    bool cue_shown(double real_time) const { return has_cue_ && real_time < cue_start_ + kCueTime; }
    // Radians clockwise from straight ahead towards the last attacker.
    float cue_angle() const { return cue_angle_; }

private:
    double hit_until_ = -1;
    double flash_start_ = -1e9;
    double cue_start_ = -1e9;
    bool has_cue_ = false;
    float cue_angle_ = 0;
    float pain_ = 0;
};

}  // namespace display
