/*
 * Shows bars comparing the guns in the shop. load reads the weapons' figures from the gameplay
 * scene file and scales each against the lowest and highest among all guns, keeping the results in
 * guns_ by object name. collect then looks up the gun whose model is active in the shop scene and
 * appends a panel of bars to the caller's shapes. With nothing loaded, collect adds nothing.
 * chosen_category is separate and finds the button of the selected gun type.
 */
#include "display/shop_stats.h"

#include "display/ui_palette.h"
#include "engine/app/json_limits.h"

#include "engine/log/log.h"
#include "engine/render/model.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "game/core/constants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>

namespace display {
namespace {

// Raw figures of one gun, before scaling. interval and zoom_fov are divided by later, so load
// keeps them above zero.
struct Figures {
    float interval = 1, magazine = 1, zoom_fov = 60, spread = 1;
};

// A missing key and a value of another type, null included, both give the fallback.
float number(const nlohmann::json& fields, const char* key, float fallback) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_number() ? it->get<float>() : fallback;
}

// Where `v` lies between the worst and the best of the guns, kept above a stub so the
// weakest gun still shows a bar.
float share(float v, float lo, float hi) { return hi > lo ? 0.15f + 0.85f * (v - lo) / (hi - lo) : 1.0f; }

}  // namespace

void ShopStats::load(const std::filesystem::path& data_dir) {
    // Cleared first, so a failed read leaves no bars from an earlier load.
    guns_.clear();
    const std::filesystem::path file = data_dir / "scenes" / "GamePlay.json";
    // Read as every scene file is: a regular file, within the size and nesting limits.
    std::string error;
    const nlohmann::json doc = engine::read_json_file(file, error).value_or(nlohmann::json());
    // The order matters: on a const json, operator[] needs the key to exist, so contains is asked
    // first.
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        engine::log::warn("gun shop: {} cannot be read; the shop shows no stats", file.string());
        return;
    }
    std::map<std::string, Figures> figures;
    for (const nlohmann::json& o : doc["objects"]) {
        if (!o.is_object() || !o.contains("name") || !o["name"].is_string() || !o.contains("components") ||
            !o["components"].is_array())
            continue;
        for (const nlohmann::json& c : o["components"]) {
            // value throws on anything but an object, so that is checked first. A component
            // without a type compares as null and is skipped.
            if (!c.is_object() || c.value("type", nlohmann::json()) != "Weapon") continue;
            const nlohmann::json fields =
                c.contains("fields") && c["fields"].is_object() ? c["fields"] : nlohmann::json::object();
            Figures f;
            // These limits keep the divisions below finite: the rate 1 / interval is at most 100,
            // and 60 / zoom_fov lies between about 0.34 and 60.
            f.interval = std::max(number(fields, "fire_interval", 1), 0.01f);
            f.magazine = std::max(number(fields, "magazine_size", 1), 1.0f);
            f.zoom_fov = std::clamp(number(fields, "zoom_fov", 60), 1.0f, 179.0f);
            f.spread = std::max(number(fields, "spread", 1), 0.0f);
            // Keyed by the object's name; a later weapon under the same name replaces the earlier
            // one.
            figures[o["name"].get<std::string>()] = f;
        }
    }
    if (figures.empty()) return;
    // Each low starts high and each high at 0, which works because none of the figures can be
    // negative.
    float rate_lo = 1e9f, rate_hi = 0, mag_lo = 1e9f, mag_hi = 0, zoom_lo = 1e9f, zoom_hi = 0, spread_lo = 1e9f,
          spread_hi = 0;
    for (const auto& [name, f] : figures) {
        rate_lo = std::min(rate_lo, 1 / f.interval), rate_hi = std::max(rate_hi, 1 / f.interval);
        mag_lo = std::min(mag_lo, f.magazine), mag_hi = std::max(mag_hi, f.magazine);
        // A narrower view means a stronger zoom, so the ratio is turned round: 60 degrees gives 1,
        // 20 degrees gives 3.
        zoom_lo = std::min(zoom_lo, 60 / f.zoom_fov), zoom_hi = std::max(zoom_hi, 60 / f.zoom_fov);
        spread_lo = std::min(spread_lo, f.spread), spread_hi = std::max(spread_hi, f.spread);
    }
    // Accuracy is the spread reversed. With spreads of 1, 2 and 3 the distances from the worst are
    // 2, 1 and 0 on a scale from 0 to 2, giving bars of 1.0, 0.575 and 0.15. If all guns are equal
    // in a figure, share returns a full bar.
    for (const auto& [name, f] : figures)
        guns_[name] = {share(1 / f.interval, rate_lo, rate_hi), share(f.magazine, mag_lo, mag_hi),
                       share(60 / f.zoom_fov, zoom_lo, zoom_hi), share(spread_hi - f.spread, 0, spread_hi - spread_lo)};
}

// The pointer goes into guns_ and is valid only until the next load; null means no figures under
// that name.
const ShopStats::Bars* ShopStats::find(const std::string& name) const {
    auto it = guns_.find(name);
    return it == guns_.end() ? nullptr : &it->second;
}

// Returns the first active button bound to the handler of the selected type, or null outside the
// shop or when none matches. A type other than Sniper or Rifle counts as pistols.
const engine::Button* ShopStats::chosen_category(const engine::Scene& scene) {
    if (scene.name() != "GunSelection") return nullptr;
    // The category buttons call these handlers of the shop's controller.
    const char* handler = game::Constants::constSelectedGunType == game::GunType::Sniper  ? "SniperSelect"
                          : game::Constants::constSelectedGunType == game::GunType::Rifle ? "RiflesSelect"
                                                                                          : "PistolsSelect";
    for (const auto& o : scene.objects()) {
        const auto* b = o->active_in_hierarchy() ? o->get_component<engine::Button>() : nullptr;
        if (!b) continue;
        for (const auto* list : {&b->on_click, &b->on_pointer_down})
            for (const engine::Binding& binding : *list)
                if (binding.handler && binding.handler->name == handler) return b;
    }
    return nullptr;
}

void ShopStats::collect(const engine::Scene& scene, std::vector<UiShape>& out, glm::vec2 screen) const {
    if (scene.name() != "GunSelection" || guns_.empty()) return;
    const Bars* bars = nullptr;
    // Takes the first active model with figures under its name; other models in the scene are
    // passed over. The shop's object names therefore have to match those in the gameplay scene.
    for (const auto& o : scene.objects())
        if (o->active_in_hierarchy() && o->get_component<engine::Model>())
            if ((bars = find(o->name()))) break;
    if (!bars) return;
    // The layout is measured for a height of 720 and hangs from the right edge: at 1280 by 720 the
    // rows run from x 900 to 1200.
    const float k = screen.y / 720.0f;
    const float x = screen.x - 380 * k, width = 300 * k, row = 34 * k;
    float y = 150 * k;
    // Below the shop's texts over that corner (the coins): on a narrow screen the canvas
    // shrinks with the width and they come down to where the panel would start.
    const glm::vec4 room{x - 16 * k, y - 12 * k, width + 32 * k, row * 4 + 14 * k};
    for (const auto& o : scene.objects()) {
        const auto* text = o->active_in_hierarchy() ? o->get_component<engine::Text>() : nullptr;
        if (!text || text->text.empty()) continue;
        const glm::vec4 r = screen_rect(*text);
        const bool across = r.x < room.x + room.z && r.x + r.z > room.x;
        // Tested against the panel's starting place, not the moved one, so the order of the texts
        // does not matter. Only texts that begin above it push it down. At k = 1 the panel starts
        // at 138; a text from 100 to 140 sets y to 164, which puts the panel's top at 152, 12
        // below the text.
        if (across && r.y < room.y + room.w && r.y + r.w + 12 * k > room.y && r.y < room.y)
            y = std::max(y, r.y + r.w + 24 * k);
    }
    // The factor 4 in both panel heights is the number of these rows, so adding a row means
    // changing both.
    const std::pair<const char*, float> rows[] = {
        {"Rate of fire", bars->rate}, {"Magazine", bars->magazine}, {"Zoom", bars->zoom}, {"Accuracy", bars->accuracy}};
    UiShape panel;
    panel.rect = {x - 16 * k, y - 12 * k, width + 32 * k, row * 4 + 14 * k};
    panel.color = palette::kPanel;
    panel.rounding = 16 * k;
    panel.shadow = 10 * k;
    // Added before the rows, so that shapes drawn in list order put them over the panel.
    out.push_back(panel);
    for (const auto& [label, value] : rows) {
        UiShape text;
        text.kind = UiShape::Kind::Text;
        text.text = label;
        text.rect = {x, y, width * 0.42f, row * 0.7f};
        text.font_px = 18 * k;
        text.align = engine::TextAlign::MiddleLeft;
        text.color = palette::kInk;
        out.push_back(text);
        UiShape back;
        back.rect = {x + width * 0.45f, y + row * 0.18f, width * 0.55f, row * 0.36f};
        back.color = palette::kTrack;
        back.rounding = row * 0.18f;
        out.push_back(back);
        // Copies the track's place, height and rounding, then changes only width and colour. At k
        // = 1 the track is 165 wide, so the lowest share, 0.15, fills about 25.
        UiShape fill = back;
        fill.rect.z = width * 0.55f * std::clamp(value, 0.0f, 1.0f);
        fill.color = palette::kAccent;
        out.push_back(fill);
        y += row;
    }
}

}  // namespace display
