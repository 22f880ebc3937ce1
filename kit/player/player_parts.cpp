/*
 * Looks up player parts by exact object name, searching the player's own subtree before the whole
 * scene, so a camera under the player wins over another of the same name.
 */
#include "kit/player/player_parts.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace kit {

engine::SceneObject* find_descendant(const engine::SceneObject& root, std::string_view name) {
    for (engine::SceneObject* c : root.children()) {
        if (c->name() == name) return c;
        if (engine::SceneObject* d = find_descendant(*c, name)) return d;
    }
    return nullptr;
}

engine::SceneObject* find_main_camera(const engine::SceneObject& player) {
    if (engine::SceneObject* c = find_descendant(player, kMainCameraName)) return c;
    return player.scene().find(kMainCameraName, true);
}

}  // namespace kit
