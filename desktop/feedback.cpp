/*
 * Turns damage taken and hits landed into brief screen effects: a red flash, a cue pointing at the
 * likely attacker and a hit marker. update compares the scene's counters with the values it saw
 * last and stores times; collect turns those times into shapes and changes nothing, so both need
 * times from the same clock. The first update after a reset just records the counters, so earlier
 * hits show nothing.
 */
#include "desktop/feedback.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "kit/npc/npc_brain.h"
#include "kit/player/player_body.h"
#include "kit/weapons/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {
namespace {

// The nearest animal or armed NPC to the player within range: whatever just hurt them.
const engine::SceneObject* nearest_attacker(engine::Scene& scene, glm::vec3 from, float range) {
    // Starting at the range makes one comparison do both jobs: a candidate at exactly that
    // distance is left out, and null comes back when none is closer.
    const engine::SceneObject* best = nullptr;
    float best_d = range;
    auto consider = [&](const engine::SceneObject& o) {
        const float d = glm::length(o.transform().position() - from);
        if (d < best_d) {
            best_d = d;
            best = &o;
        }
    };
    for (const engine::SceneObject* o : scene.find_all_with_tag("Animal")) consider(*o);
    std::vector<kit::NpcBrain*> npcs;
    scene.find_components(npcs);
    for (const kit::NpcBrain* n : npcs) consider(n->object());
    return best;
}

}  // namespace

void Feedback::reset() { *this = Feedback(); }

void Feedback::update(engine::Scene& scene, double now) {
    const std::size_t flesh = kit::Effects::instance().added(kit::EffectKind::Flesh);
    auto* body = scene.find_component<kit::PlayerBody>();
    // No body gives -1, which the damage >= 0 test below refuses, so a vanished player causes no
    // flash.
    const double damage = body ? body->last_damage_time() : -1;
    pain_ = body ? body->pain() : 0;
    if (!primed_) {
        primed_ = true;
        flesh_seen_ = flesh;
        damage_seen_ = damage;
        return;
    }
    // The count only drops when the marks are cleared, which is no hit.
    if (flesh > flesh_seen_) hit_until_ = now + kHitMarkerTime;
    flesh_seen_ = flesh;
    if (body && damage != damage_seen_ && damage >= 0) {
        flash_start_ = now;
        const engine::SceneObject* eye = scene.find("Main Camera");
        // The angle is taken from where the camera looks, the offset from where the body stands.
        // An attacker 3 ahead and 3 to the right gives atan2(3, 3), or 45 degrees.
        const engine::Transform& view = eye ? eye->transform() : body->transform();
        const glm::vec3 at = body->transform().position();
        if (const engine::SceneObject* from = nearest_attacker(scene, at, kCueRange)) {
            const glm::vec3 to = from->transform().position() - at;
            const float ahead = glm::dot(to, view.forward());
            const float aside = glm::dot(to, view.right());
            has_cue_ = std::abs(ahead) + std::abs(aside) > 1e-4f;
            if (has_cue_) {
                cue_angle_ = std::atan2(aside, ahead);
                cue_start_ = now;
            }
        }
    }
    damage_seen_ = damage;
}

void Feedback::collect(std::vector<UiShape>& out, glm::vec2 screen, double now) const {
    const float flash_t = static_cast<float>((now - flash_start_) / kFlashTime);
    // The stronger of the fading flash and the current pain wins: halfway through a flash with
    // pain at 0.7, the result is 0.7 and the alpha 0.245.
    const float flash = std::max(flash_t >= 0 && flash_t < 1 ? 1 - flash_t : 0.0f, std::clamp(pain_, 0.0f, 1.0f));
    if (flash > 0) {
        UiShape s;
        s.rect = {0, 0, screen.x, screen.y};
        s.color = {0.85f, 0.0f, 0.0f, 0.35f * flash};
        out.push_back(s);
    }
    if (cue_shown(now)) {
        UiShape s;
        s.kind = UiShape::Kind::Cue;
        s.rect = {0, 0, screen.x, screen.y};
        const float t = static_cast<float>((now - cue_start_) / kCueTime);
        s.color = {1.0f, 0.15f, 0.1f, 0.9f * (1 - t * t)};
        s.angle = cue_angle_;
        out.push_back(s);
    }
    if (hit_marker_shown(now)) {
        // On a 1280 by 720 screen this is 36 pixels, with the corner at (622, 342).
        const float size = std::min(screen.x, screen.y) * 0.05f;
        UiShape s;
        s.kind = UiShape::Kind::HitMarker;
        s.rect = {screen.x * 0.5f - size * 0.5f, screen.y * 0.5f - size * 0.5f, size, size};
        s.color = {1, 1, 1, 0.95f};
        out.push_back(s);
    }
}

}  // namespace desktop
