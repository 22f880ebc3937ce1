/*
 * Turns the scene's present state and the player's settings into painter shapes, keeping nothing
 * between calls. The collect functions look up their components in the scene, leave out a part
 * whose component is missing or inactive, and append the rest to the caller's list, back to front.
 * The stick is given in canvas units and goes through circle_rect to pixels; the compass and the
 * note start from a widget's screen rectangle, and the compass parts are sized as fractions of the
 * strip's height so they grow with it.
 */
#include "display/hud_overlay.h"

#include "display/ui_palette.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "game/level/hunt_objective.h"
#include "game/player/player_ui_manager.h"
#include "game/player/touch_controls.h"
#include "kit/player/camera.h"
#include "kit/player/player_body.h"
#include "kit/weapons/weapon.h"

#include <algorithm>
#include <cmath>

namespace display {
namespace {

constexpr float kStickBase = 100;  // canvas units: the base's radius, the stick's full deflection
constexpr float kKnob = 42;        // canvas units: the knob's radius

// The sniper's scope covers the strip: its note goes with it.
bool scope_up(const engine::Scene& scene) {
    const auto* ui = scene.find_component<game::PlayerUIManager>();
    return ui && ui->ZoomImage && ui->ZoomImage->active_in_hierarchy();
}

// The centre goes through the full canvas-to-screen mapping but the radius is only scaled, as a
// length has no origin. At a scale of 0.5 a radius of 100 gives a square 100 pixels a side.
glm::vec4 circle_rect(glm::vec2 canvas_centre, float canvas_radius) {
    const glm::vec2 c = engine::Canvas::canvas_to_screen(canvas_centre);
    const float r = canvas_radius * engine::Canvas::scale();
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}

}  // namespace

void collect_crosshair(const engine::Scene& scene, const PlayerSettings& settings, glm::vec2 screen,
                       std::vector<UiShape>& out) {
    if (!settings.crosshair) return;
    const auto* body = scene.find_component<kit::PlayerBody>();
    if (!body) return;
    engine::SceneObject* tagged = scene.find_with_tag("gun");
    const auto* gun = tagged ? tagged->get_component_in_parent<kit::Weapon>() : nullptr;
    // The tag may sit on a part below the weapon, so the weapon was looked for up the parents; one
    // that is put away is inactive and gets no crosshair.
    if (!gun || !gun->object().active_in_hierarchy()) return;
    if (body->zoomed) {
        // Down a pistol's or rifle's sights a small dot keeps the aim; a scope is its own.
        if (!gun->show_aiming_crosshair) return;
        // The dot follows the screen's height, about 8.6 pixels at 1080, and stops shrinking at 4
        // pixels, reached at a height of 500.
        const float d = std::max(4.0f, screen.y * 0.008f);
        UiShape dot;
        dot.kind = UiShape::Kind::Circle;
        dot.rect = {screen.x * 0.5f - d * 0.5f, screen.y * 0.5f - d * 0.5f, d, d};
        dot.color = palette::with_alpha(palette::kInk, 0.85f);
        dot.shadow = 1;
        out.push_back(dot);
        return;
    }
    const auto* camera = scene.find_component<kit::Camera>();
    // A missing camera or a field of view of 1 degree or less falls back to 60, which also keeps
    // the tangent below from dividing by zero.
    const float fov = camera && camera->fov > 1 ? camera->fov : 60;
    // The gap spans the gun's spread as it shows on screen, never closing to nothing.
    const float spread_px =
        std::tan(glm::radians(std::max(gun->spread, 0.0f))) / std::tan(glm::radians(fov * 0.5f)) * screen.y * 0.5f;
    // With a spread of 2 degrees, a 60 degree view and a height of 1080 the spread is about 33
    // pixels, inside the limits of 8.6 and 129.6; the rectangle's side is then about 218.
    const float gap = std::clamp(spread_px, screen.y * 0.008f, screen.y * 0.12f);
    UiShape s;
    s.kind = UiShape::Kind::Crosshair;
    // The painter opens its gap at 0.15 of the rectangle's side.
    const float side = gap / 0.15f;
    s.rect = {screen.x * 0.5f - side * 0.5f, screen.y * 0.5f - side * 0.5f, side, side};
    s.color = palette::with_alpha(palette::kInk, 0.85f);
    out.push_back(s);
}

void collect_stick_and_compass(const engine::Scene& scene, const PlayerSettings& settings, std::vector<UiShape>& out) {
    if (const auto* controls = scene.find_component<game::TouchControls>()) {
        glm::vec2 centre, knob;
        bool held = false;
        // The centre, knob and held flag are filled in by stick_drawn, so they are read only once
        // it has returned true.
        if (controls->object().active_in_hierarchy() && controls->stick_drawn(centre, knob, held)) {
            UiShape base;
            base.kind = UiShape::Kind::Circle;
            base.rect = circle_rect(centre, kStickBase);
            base.color = palette::with_alpha(palette::kInk, held ? 0.22f : 0.12f);
            out.push_back(base);
            // Copied from the base to keep its circle kind, and added after it so that the knob
            // lies on top.
            UiShape k = base;
            k.rect = circle_rect(knob, kKnob);
            k.color = palette::with_alpha(palette::kInk, held ? 0.55f : 0.3f);
            out.push_back(k);
        }
    }
    // Tested only here, after the stick, because the setting hides the compass alone.
    if (!settings.compass) return;
    const auto* objective = scene.find_component<game::HuntObjective>();
    if (!objective || !objective->compass || !objective->compass->object().active_in_hierarchy()) return;
    const glm::vec4 r = screen_rect(*objective->compass);
    UiShape strip;
    strip.rect = r;
    strip.color = palette::with_alpha(palette::kTrack, 0.45f);
    strip.rounding = r.w * 0.3f;
    out.push_back(strip);
    UiShape tick;
    tick.rect = {r.x + r.z * 0.5f - 1, r.y, 2, r.w};
    tick.color = palette::with_alpha(palette::kInk, 0.6f);
    out.push_back(tick);
    std::size_t n = 0;
    const game::HuntObjective::Bearing* b = objective->bearings(n);
    // The field is taken as at least 1 degree, so the division by its half below never meets zero.
    // With a field of 90 a bearing of 22.5 degrees gives t = 0.5.
    const float half = std::max(objective->compass_field, 1.0f) * 0.5f;
    bool told[2] = {false, false};  // an end that shows its arrow and distance already
    for (std::size_t i = 0; i < n; ++i) {
        // Beyond the strip's field a mark waits at the end the player should turn to.
        const float t = b[i].side != 0 ? static_cast<float>(b[i].side) : std::clamp(b[i].degrees / half, -1.0f, 1.0f);
        const float size = r.w * (i == 0 ? 0.7f : 0.5f);
        UiShape m;
        m.kind = UiShape::Kind::Circle;
        // The travel is shortened by half the mark's size so that a mark at either end stays
        // wholly inside. On a strip 400 by 40 the first mark is 28 wide; at t = 1 its centre is at
        // 386 and it ends at 400.
        m.rect = {r.x + r.z * 0.5f + t * (r.z * 0.5f - size * 0.5f) - size * 0.5f, r.y + (r.w - size) * 0.5f, size,
                  size};
        m.color = palette::with_alpha(palette::kGold, i == 0 ? 0.95f : 0.6f);
        out.push_back(m);
        // The comparison serves as the index, 0 for the left end and 1 for the right. Only the
        // first bearing at each end gets an arrow and a distance; later ones would be drawn over
        // them.
        if (b[i].side == 0 || told[b[i].side > 0]) continue;
        told[b[i].side > 0] = true;
        // Outside the strip's end, the nearest beyond it: an arrow the way to turn and how far.
        const bool left = b[i].side < 0;
        UiShape arrow;
        arrow.kind = UiShape::Kind::Arrow;
        arrow.angle = left ? -1.0f : 1.0f;
        const float aw = r.w * 0.45f, gap = r.w * 0.2f;
        arrow.rect = {left ? r.x - gap - aw : r.x + r.z + gap, r.y + r.w * 0.2f, aw, r.w * 0.6f};
        arrow.color = palette::with_alpha(palette::kGold, 0.95f);
        out.push_back(arrow);
        UiShape metres;
        metres.kind = UiShape::Kind::Text;
        metres.text = b[i].distance;
        metres.font_px = r.w * 0.75f;
        const float tw = r.w * 2.6f;
        // Laid out outwards from the arrow, and aligned towards it, so the text stays next to the
        // arrow however short it is.
        metres.rect = {left ? arrow.rect.x - gap - tw : arrow.rect.x + aw + gap, r.y, tw, r.w};
        metres.align = left ? engine::TextAlign::MiddleRight : engine::TextAlign::MiddleLeft;
        metres.color = palette::with_alpha(palette::kGold, 0.95f);
        metres.shadow = std::clamp(metres.font_px * 0.06f, 1.0f, 2.5f);
        out.push_back(metres);
    }
}

void collect_hunt_note(const engine::Scene& scene, const PlayerSettings& settings, std::vector<UiShape>& out) {
    const auto* objective = scene.find_component<game::HuntObjective>();
    if (!objective || objective->note().empty()) return;
    // Under the objective's words while its dialogue is up, else under the compass strip.
    const engine::Widget* under = nullptr;
    // The objective's words come first, so the note stays with them even when the compass setting
    // is off. With neither widget showing there is nothing to hang it under and no note is drawn.
    if (objective->objectiveTargetText && objective->objectiveTargetText->object().active_in_hierarchy())
        under = objective->objectiveTargetText;
    else if (settings.compass && objective->compass && objective->compass->object().active_in_hierarchy() &&
             !scope_up(scene) && engine::time().time_scale > 0)  // a dialogue that stops time covers it
        under = objective->compass;
    if (!under) return;
    const glm::vec4 r = screen_rect(*under);
    const float k = engine::Canvas::scale();
    UiShape note;
    note.kind = UiShape::Kind::Text;
    note.text = objective->note();
    note.font_px = 20 * k;
    // A box 600 canvas units wide, centred on the widget whatever that one's width, its top 2
    // units above the widget's bottom edge.
    note.rect = {r.x + r.z * 0.5f - 300 * k, r.y + r.w - 2 * k, 600 * k, 24 * k};
    note.color = palette::with_alpha(palette::kInk, 0.95f);
    note.shadow = std::clamp(note.font_px * 0.06f, 1.0f, 2.5f);
    out.push_back(note);
}

}  // namespace display
