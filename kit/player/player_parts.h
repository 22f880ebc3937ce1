// Finding the parts of the player by the names the "FPS Player" layout gives them.
#pragma once

#include <string_view>

namespace engine {
class SceneObject;
}

namespace kit {

inline constexpr std::string_view kMainCameraName = "Main Camera";
inline constexpr std::string_view kWeaponsName = "Weapons";

// The first descendant of `root` (depth first, not root itself) with this name; nullptr when none.
engine::SceneObject* find_descendant(const engine::SceneObject& root, std::string_view name);
// The main camera: the player's descendant "Main Camera", else the scene's object of that name.
engine::SceneObject* find_main_camera(const engine::SceneObject& player);

}  // namespace kit
