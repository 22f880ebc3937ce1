/*
 * Turns a frame's hits and damage into timed marks, then draws whichever are still running. The
 * update step stores only times, an angle and the body's pain level; the collect step derives
 * every fade from those and the clock, changing nothing. Both must therefore be given the same
 * clock.
 */
#include "display/feedback.h"

#include "display/ui_palette.h"
#include "engine/scene/frame_events.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/player/player_body.h"
#include "kit/weapons/weapon.h"

#include <algorithm>
#include <cmath>

namespace display {

// A fresh object's start times lie so far in the past that no flash or cue counts as running.
void Feedback::reset() { *this = Feedback(); }

void Feedback::update(const engine::FrameEvents& events, engine::Scene& scene, double now) {
    auto* body = scene.find_component<kit::PlayerBody>();
    pain_ = body ? body->pain() : 0;
    // Only the player's own guns (the kit's weapons) earn the marker; NPCs shoot with theirs.
    for (const engine::BulletHit& h : events.hits())
        if (h.kind == engine::HitKind::Flesh && h.shooter && !h.shooter->is_destroyed() &&
            h.shooter->get_component<kit::Weapon>())
            hit_until_ = now + kHitMarkerTime;
    if (!body || events.damage().empty()) return;
    flash_start_ = now;
    // The cue points at the last attacker of the frame; damage from nothing (a script) has none.
    const engine::SceneObject* from = events.damage().back().source;
    // The flash has already started by here, and an earlier cue keeps running with its old angle.
    if (!from) return;
    const engine::SceneObject* eye = scene.find("Main Camera");
    const engine::Transform& view = eye ? eye->transform() : body->transform();
    const glm::vec3 to = from->transform().position() - body->transform().position();
    // The offset starts at the body but is measured along the camera's axes, so an attacker
    // directly to the right gives ahead 0 and an angle of pi/2.
    const float ahead = glm::dot(to, view.forward());
    const float aside = glm::dot(to, view.right());
    if (std::abs(ahead) + std::abs(aside) <= 1e-4f) return;  // right overhead or underfoot: no way to point
    has_cue_ = true;
    cue_angle_ = std::atan2(aside, ahead);
    cue_start_ = now;
}

void Feedback::collect(std::vector<UiShape>& out, glm::vec2 screen, double now) const {
    const float flash_t = static_cast<float>((now - flash_start_) / kFlashTime);
    // The stronger of the fading flash and the lasting pain wins; they don't add up. With no pain,
    // 0.07 s after damage gives 0.8, an alpha of 0.28.
    const float flash = std::max(flash_t >= 0 && flash_t < 1 ? 1 - flash_t : 0.0f, std::clamp(pain_, 0.0f, 1.0f));
    if (flash > 0) {
        UiShape s;
        s.rect = {0, 0, screen.x, screen.y};
        s.color = palette::with_alpha(palette::kDanger, 0.35f * flash);
        out.push_back(s);
    }
    if (cue_shown(now)) {
        UiShape s;
        s.kind = UiShape::Kind::Cue;
        s.rect = {0, 0, screen.x, screen.y};
        // Squaring holds the cue bright early on: halfway through, alpha is still 0.675 of its
        // initial 0.9.
        const float t = static_cast<float>((now - cue_start_) / kCueTime);
        s.color = palette::with_alpha(palette::kDanger, 0.9f * (1 - t * t));
        s.angle = cue_angle_;
        out.push_back(s);
    }
    if (hit_marker_shown(now)) {
        const float size = std::min(screen.x, screen.y) * 0.05f;
        UiShape s;
        s.kind = UiShape::Kind::HitMarker;
        s.rect = {screen.x * 0.5f - size * 0.5f, screen.y * 0.5f - size * 0.5f, size, size};
        s.color = palette::with_alpha(palette::kInk, 0.95f);
        out.push_back(s);
    }
}

}  // namespace display
