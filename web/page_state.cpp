#include "web/page_state.h"

#include "display/window_app.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "frontend/look_settings.h"
#include "game/ads/networks.h"
#include "kit/player/camera_rig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace web {
namespace {

// A widget's rectangle in the canvas's CSS pixels: the canvas's y grows upwards, the
// page's downwards, and the drawing buffer is the CSS size times the pixel ratio.
nlohmann::json css_rect(const engine::Widget& w, glm::vec2 css_per_pixel) {
    const glm::vec4 r = w.rect();
    const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y});
    const glm::vec2 q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
    const glm::vec2 a = glm::min(p, q) * css_per_pixel, z = glm::max(p, q) * css_per_pixel;
    return {a.x, a.y, z.x - a.x, z.y - a.y};
}

// A rectangle of screen pixels from the top left (the ad's layout) in CSS pixels; null
// for an empty one (a part the ad does not show).
nlohmann::json css_rect(glm::vec4 r, glm::vec2 css_per_pixel) {
    if (r.z <= 0 || r.w <= 0) return nullptr;
    return {r.x * css_per_pixel.x, r.y * css_per_pixel.y, r.z * css_per_pixel.x, r.w * css_per_pixel.y};
}

// A binding as the harness names it: Type.Handler, and its argument when it has one.
std::string binding_name(const engine::Binding& bind) {
    std::string name = bind.target->type()->name + "." + bind.handler->name;
    if (!bind.has_arg) return name;
    switch (bind.handler->arg) {
        case engine::HandlerArg::String: return name + " " + bind.arg.text;
        case engine::HandlerArg::Int: return name + " " + std::to_string(bind.arg.as_int());
        case engine::HandlerArg::Bool: return name + (bind.arg.as_bool() ? " true" : " false");
        default: return name + " " + nlohmann::json(bind.arg.number).dump();
    }
}

}  // namespace

std::string page_state(display::WindowApp& app) {
    engine::Engine& e = app.engine();
    engine::Scene& scene = e.scene();
    const glm::vec2 css_per_pixel =
        app.game_window().window_size() / glm::max(glm::vec2(app.game_window().drawable_size()), glm::vec2(1));
    nlohmann::json j;
    j["scene"] = e.active_scene_name();
    j["buttons"] = nlohmann::json::array();
    for (const auto& o : scene.objects()) {
        if (!o->active_in_hierarchy()) continue;
        auto* b = o->get_component<engine::Button>();
        if (!b || !frontend::on_screen(*b)) continue;
        nlohmann::json handlers = nlohmann::json::array();
        for (const auto* list : {&b->on_pointer_down, &b->on_pointer_up, &b->on_click})
            for (const engine::Binding& bind : *list)
                if (bind.target && bind.handler) handlers.push_back(binding_name(bind));
        j["buttons"].push_back({{"object", o->name()},
                                {"handlers", handlers},
                                {"rect", css_rect(*b, css_per_pixel)},
                                {"reachable", frontend::press_blocker(scene, *b).empty()}});
    }
    // The largest active look area and stick, as a player sees the biggest of each.
    std::vector<engine::TouchAxisArea*> areas;
    scene.find_components(areas);
    const engine::TouchAxisArea* look = nullptr;
    const engine::TouchAxisArea* stick = nullptr;
    auto bigger = [](const engine::TouchAxisArea* a, const engine::TouchAxisArea& b) {
        return !a || b.size.x * b.size.y > a->size.x * a->size.y;
    };
    for (const engine::TouchAxisArea* a : areas) {
        if (!a->is_enabled() || !a->object().active_in_hierarchy()) continue;
        const engine::TouchAxisArea*& slot = frontend::is_look_area(*a) ? look : stick;
        if (bigger(slot, *a)) slot = a;
    }
    j["look"] = look ? css_rect(*look, css_per_pixel) : nlohmann::json();
    j["stick"] = stick ? css_rect(*stick, css_per_pixel) : nlohmann::json();
    // An advertisement over everything takes every finger; its close and skip buttons.
    j["ad"] = nullptr;
    if (const game::ads::Overlay& ad = game::ads::overlay(); ad.kind != game::ads::OverlayKind::None) {
        const game::ads::OverlayLayout l = game::ads::overlay_layout(glm::vec2(app.target_size()));
        j["ad"] = {{"network", ad.network},
                   {"close", css_rect(game::ads::overlay_seconds_left() > 0 ? glm::vec4(0) : l.close, css_per_pixel)},
                   {"skip", ad.can_skip ? css_rect(l.skip, css_per_pixel) : nlohmann::json()}};
    }
    j["settings"] = {{"open", app.panel_open()}, {"opener", css_rect(app.panel_opener(), css_per_pixel)}};
    j["player"] = nullptr;
    if (const auto* rig = scene.find_component<kit::CameraRig>(); rig && rig->object().active_in_hierarchy()) {
        const glm::vec3 at = rig->object().transform().position();
        j["player"] = {{"position", {at.x, at.y, at.z}}, {"yaw", rig->yaw()}};
    }
    return j.dump();
}

}  // namespace web
