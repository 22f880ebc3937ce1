// Level selection: one button per level, lock marks removed up to the highest unlocked
// level, one highlight on the current choice, Play into the hunt and Back to the gun shop.
// The choice reaches the hunt through Constants::level. Its handlers are bound straight
// to its buttons; it uses no hub event.
//
// A stored highest level above the number of buttons (11 once the last level is done)
// shows every level unlocked and pre-selects the last one.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"

#include <cstdint>
#include <vector>

namespace game {

class LevelSelection : public engine::Component {
public:
    engine::SceneObject* loading = nullptr;    // overlay shown just before the hunt loads
    engine::AudioClip* buttonSound = nullptr;  // click
    engine::AudioSource* aud = nullptr;        // replaced by the source on this object at start

private:
    int32_t lastunlock = 0;  // highest unlocked level as stored, read once at start

public:
    std::vector<engine::SceneObject*> levels;  // entry k: the button of level k + 1; its first child is the lock mark
    std::vector<engine::SceneObject*> hover;   // entry k: the highlight of level k + 1

    void on_start() override;

    void LevelSelected(int lvl);  // lvl counted from 1
    void Play();
    void Back();

private:
    void highlight(int lvl);
    void click();
};

HUNT_COMPONENT(LevelSelection, HUNT_FIELD(loading).required(), HUNT_FIELD(buttonSound), HUNT_FIELD(aud),
               HUNT_FIELD(levels).required(), HUNT_FIELD(hover).required(), HUNT_HANDLER(LevelSelected),
               HUNT_HANDLER(Play), HUNT_HANDLER(Back));

}  // namespace game
