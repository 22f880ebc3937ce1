/*
 * Turns handler calls into text and scene changes: Increment and Add only change the counter,
 * which the next on_frame writes to its label, while SliderMoved writes its text at once.
 */
#include "frontend/harness_probe.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/ui/virtual_axes.h"

#include <fmt/format.h>

namespace frontend {

void HarnessProbe::on_start() { engine::log::info("probe started in {}", engine::active_scene().name()); }

void HarnessProbe::on_frame() {
    // Each label is optional: a null one is skipped, and the other is still updated.
    if (label) label->text = fmt::format("count {}", counter);
    if (axisLabel) axisLabel->text = fmt::format("axis {:.2f}", engine::VirtualAxes::get("Horizontal"));
}

void HarnessProbe::Increment() {
    ++counter;
    engine::log::info("probe incremented");
}

void HarnessProbe::Add(int amount) { counter += amount; }

void HarnessProbe::Press() { held = true; }

void HarnessProbe::Release() { held = false; }

void HarnessProbe::SliderMoved(float value) {
    if (valueLabel) valueLabel->text = fmt::format("{:.1f}", value);
}

void HarnessProbe::LoadScene(std::string name) { engine::load_scene(std::move(name)); }

}  // namespace frontend
