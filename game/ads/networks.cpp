// What the four networks share: the ad covering the screen and its buttons, the journal,
// the simulated loads' settings, and update() and reset_for_tests() over all four. Each
// network has a file of its own (banner_network.cpp, video_network.cpp, ...).
#include "game/ads/networks.h"

#include "game/ads/network_detail.h"

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/scene/engine.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

namespace game::ads {

double detail::now() { return engine::Engine::exists() ? engine::time().unscaled_time : 0.0; }

using namespace detail;

namespace {

// Which of the covering ad's buttons a touch went down on.
enum class Part { None, Close, Skip, Panel };

struct OverlayState {
    Overlay shown;
    std::function<void(Ending)> on_end;
    double closable_at = 0;  // real time from which the player may close it
    double drawn_at = 0;     // real time it was last drawn (or shown)
    // What each finger on the ad went down on: a thumb resting on the card, or one held
    // from the level, must not take the tap of another.
    std::vector<std::pair<PointerId, Part>> pressed;
};
OverlayState g_overlay;
bool g_presenter = false;

bool g_journal_on = false;
std::vector<std::string> g_journal;

// Does nothing when no ad covers the screen, so each ad ends once however many calls arrive. The
// local on_end keeps whatever it owns alive until the callback has returned.
void end_overlay(Ending ending) {
    if (g_overlay.shown.kind == OverlayKind::None) return;
    // Cleared first: the ending's callbacks may show the next ad.
    auto on_end = std::move(g_overlay.on_end);
    g_overlay = OverlayState{};
    if (on_end) on_end(ending);
}

bool inside(glm::vec2 p, glm::vec4 r) { return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w; }

// The part of the covering ad under `p`.
Part part_at(glm::vec2 p, glm::vec2 screen) {
    const OverlayLayout l = overlay_layout(screen);
    if (overlay_seconds_left() <= 0 && inside(p, l.close)) return Part::Close;
    // Skip stays where it is once the video has played, as a way out: a finger pressed on
    // it, or on its way to it, as the video ends still leaves with one tap.
    if (g_overlay.shown.can_skip && inside(p, l.skip)) return Part::Skip;
    return Part::Panel;
}

}  // namespace

void detail::note(std::string entry) {
    if (g_journal_on) g_journal.push_back(std::move(entry));
}

bool detail::cover(OverlayKind kind, std::string network, bool can_skip, double length,
                   std::function<void(Ending)> on_end) {
    if (g_overlay.shown.kind != OverlayKind::None) return false;
    g_overlay.shown = Overlay{kind, std::move(network), can_skip};
    g_overlay.on_end = std::move(on_end);
    g_overlay.closable_at = now() + (kind == OverlayKind::Video ? length : 0.0);
    g_overlay.drawn_at = now();
    if (!g_presenter) close_overlay();
    return true;
}

// Role "second" reads "ads.second.simulate.ready_after" and its siblings; a missing key keeps the
// default from Simulation. Negative times become 0, so a delay of -3 means ready at the first
// look.
Simulation simulation(std::string_view role) {
    const std::string base = "ads." + std::string(role) + ".simulate.";
    auto& s = engine::settings();
    Simulation sim;
    sim.ready_after = std::max(0.0, s.get_double(base + "ready_after", sim.ready_after));
    sim.fill = s.get_bool(base + "fill", sim.fill);
    sim.fail = s.get_bool(base + "fail", sim.fail);
    sim.length = std::max(0.0, s.get_double(base + "length", sim.length));
    return sim;
}

void update() {
    // A covering ad the presenter no longer draws would hide the game for good.
    if (g_overlay.shown.kind != OverlayKind::None && now() - g_overlay.drawn_at > kUndrawnLimit)
        end_overlay(Ending::Failed);
    update_banner_network();
    update_video_network();
    update_second_network();
    update_third_network();
}

void reset_for_tests() {
    g_overlay = OverlayState{};  // the presenter is the front end's: it stays
    reset_banner_network();
    reset_video_network();
    reset_second_network();
    reset_third_network();
    g_journal.clear();
}

void set_journal(bool on) {
    g_journal_on = on;
    g_journal.clear();
}

const std::vector<std::string>& journal() { return g_journal; }

const Overlay& overlay() { return g_overlay.shown; }

// The flag changes first, so an ad shown by the ending's callback already finds no presenter and
// closes at once instead of waiting to be drawn.
void set_presenter(bool on) {
    g_presenter = on;
    if (!on) end_overlay(Ending::Failed);
}
bool presenter() { return g_presenter; }

// The presenter has to call this while an ad is up; after a gap longer than kUndrawnLimit,
// update() ends the ad as failed.
void overlay_drawn() { g_overlay.drawn_at = now(); }

double overlay_seconds_left() {
    if (g_overlay.shown.kind == OverlayKind::None) return 0;
    return std::max(0.0, g_overlay.closable_at - now());
}

// Margins and buttons follow the screen's height, so a wider screen only widens the card. For 2000
// by 1000 the margin is 60, the panel {60, 60, 1880, 880}, the close button {1790, 90, 120, 120}
// and the skip button {1526, 790, 384, 120}. Hit tests use these same rectangles.
OverlayLayout overlay_layout(glm::vec2 screen) {
    OverlayLayout l;
    // A card over most of the screen; the buttons are finger-sized on a phone.
    const float margin = 0.06f * screen.y;
    l.panel = {margin, margin, screen.x - 2 * margin, screen.y - 2 * margin};
    const float button = 0.12f * screen.y;
    l.close = {l.panel.x + l.panel.z - button - margin / 2, l.panel.y + margin / 2, button, button};
    const glm::vec2 skip(3.2f * button, button);
    l.skip = {l.panel.x + l.panel.z - skip.x - margin / 2, l.panel.y + l.panel.w - skip.y - margin / 2, skip.x, skip.y};
    return l;
}

bool overlay_pointer_down(PointerId pointer, glm::vec2 p, glm::vec2 screen) {
    if (g_overlay.shown.kind == OverlayKind::None) return false;
    auto& pressed = g_overlay.pressed;
    std::erase_if(pressed, [pointer](const auto& press) { return press.first == pointer; });
    pressed.emplace_back(pointer, part_at(p, screen));
    return true;
}

void tap_overlay(glm::vec4 part, glm::vec2 screen) {
    const glm::vec2 middle(part.x + part.z / 2, part.y + part.w / 2);
    overlay_pointer_down(kTapPointer, middle, screen);
    overlay_pointer_up(kTapPointer, middle, screen);
}

bool overlay_pointer_up(PointerId pointer, glm::vec2 p, glm::vec2 screen) {
    if (g_overlay.shown.kind == OverlayKind::None) return false;
    auto& pressed = g_overlay.pressed;
    const auto it =
        std::find_if(pressed.begin(), pressed.end(), [pointer](const auto& press) { return press.first == pointer; });
    if (it == pressed.end()) return true;  // it went down before the ad showed
    const Part down = it->second;
    pressed.erase(it);
    // A press that slides off its button does nothing, as with the game's own buttons.
    if (down != part_at(p, screen)) return true;
    if (down == Part::Close) close_overlay();
    else if (down == Part::Skip) skip_overlay();
    return true;
}
void close_overlay() { end_overlay(Ending::Closed); }
void skip_overlay() {
    end_overlay(g_overlay.shown.can_skip && overlay_seconds_left() > 0 ? Ending::Skipped : Ending::Closed);
}
void click_overlay() { end_overlay(Ending::Clicked); }

}  // namespace game::ads
