// The gun shop's stats: the rate of fire, magazine, zoom and accuracy of the gun on the
// turntable, as bars beside it, each against the best of the guns. The figures are the
// guns' own, read from the hunt scene's weapons, so the bars follow the scene's tuning.
#pragma once

#include "display/ui_painter.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Button;
class Scene;
}  // namespace engine

namespace display {

class ShopStats {
public:
    // One gun's bars, each 0..1 (longer is better: quicker, more rounds, more zoom, less spread).
    struct Bars {
        float rate = 0, magazine = 0, zoom = 0, accuracy = 0;
    };

    // Reads every weapon of the data folder's scenes/GamePlay.json by its object's name; a
    // file that cannot be read leaves the shop without bars, with a message.
    void load(const std::filesystem::path& data_dir);
    // The bars of the gun named `name`; nullptr for a gun the scene does not have.
    const Bars* find(const std::string& name) const;
    // In the gun shop, the bars of the gun shown, at the right of a `screen`-pixel view.
    void collect(const engine::Scene& scene, std::vector<UiShape>& out, glm::vec2 screen) const;

    // In the gun shop, the button of the category shown (snipers, rifles or pistols); nullptr
    // elsewhere.
    static const engine::Button* chosen_category(const engine::Scene& scene);

private:
    std::map<std::string, Bars> guns_;
};

}  // namespace display
