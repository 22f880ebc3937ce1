#include "game/diagnostics/fps_display.h"

#include "engine/time/time.h"
#include "engine/ui/gui.h"

#include <fmt/format.h>

#include <cmath>

namespace game {

std::string FPSDisplay::format(float msec, float fps) {
    if (!std::isfinite(fps)) return fmt::format("{:.1f} ms (∞ fps)", msec);
    // While time stands the rate climbs to dozens of digits before it reaches infinity;
    // past four digits it reads as a bound, so the reading stays on one line of its box.
    if (std::round(fps) > kMaxShownRate) return fmt::format("{:.1f} ms (>{:.0f} fps)", msec, kMaxShownRate);
    return fmt::format("{:.1f} ms ({:.0f} fps)", msec, fps);
}

void FPSDisplay::on_frame() {
    deltaTime += (engine::time().frame_time - deltaTime) * 0.1f;
    msec = deltaTime * 1000.0f;
    fps = 1.0f / deltaTime;
    if (fpsText) {
        fpsText->text = format(msec, fps);
        text.clear();
    } else {
        text = format(msec, fps);
    }
}

void FPSDisplay::on_gui(engine::Gui& gui) {
    if (text.empty()) return;
    const glm::vec2 screen = engine::Canvas::screen_size();
    const int h = static_cast<int>(screen.y) * 2 / 100;
    gui.label({0, 0, screen.x, static_cast<float>(h)}, text, {0, 0, 0.5f, 1}, h);
}

}  // namespace game
