// Turns the window's touches, mouse, keys and game controllers into the same on-screen
// controls a phone player touches, so the game rules see one input path:
//
//  - fingers: each one a pointer of its own on the scene's buttons, sliders and touch
//    areas (the stick, the look drag and the buttons together); on a look area the drag is
//    scaled by the player's look sensitivity. Mouse events SDL makes up from touches are
//    ignored.
//  - mouse: a pointer on buttons and sliders; in play a click in the view captures it for
//    mouse look (that click does nothing else), then the left button holds fire and the
//    right one zoom, through the buttons bound to them.
//  - keys, by their place on the board (the player's bindings): forward, back, left and
//    right (and the arrows) move the player as the stick does (on a screen without a
//    player they hold the "Horizontal" and "Vertical" axes); the jump, run, gun change,
//    reload, pause and OK keys press the on-screen button bound to those handlers while
//    held, if a finger could press it there (not under a dialogue). Esc lets the captured
//    mouse go.
//  - game controllers: the left stick moves as the keys do, the right stick looks (a drag
//    on the look area at a steady speed, times the look sensitivity), the right trigger
//    holds fire and the left one zoom; A jumps, X reloads, Y changes gun, the left shoulder
//    or a press on the left stick runs, Start pauses (or resumes). Out of play (a menu, a
//    dialogue) the pad moves a focus between the buttons a finger could press now (the
//    D-pad) and A taps the focused one where it shows. Controllers come and go at any time.
//
// Events are queued into the engine and reach the scene at the input step of the next
// frame; a scene change in between lets go of whatever the old scene held.
#pragma once

#include "display/player_settings.h"

#include <SDL.h>
#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Button;
class Engine;
class Scene;
class TouchAxisArea;
}  // namespace engine

namespace display {

class InputMapper {
public:
    // A control a key or mouse button holds: the first on-screen button bound to one of the
    // handlers (each "Component.Handler", optionally followed by " ARG").
    struct Control {
        std::vector<std::string> handlers;
    };

    static const Control kFire, kZoom, kJump, kRun, kGunChange, kReload, kPause, kOk;
    static const Control kPauseLevel;  // the level's pause button alone (not the dialogue's Resume)

    static constexpr float kStickDeadZone = 0.2f;   // of a stick's travel, ignored around the middle
    static constexpr float kPadLookSpeed = 900.0f;  // canvas units per second of look drag, stick fully over

    // Watches the engine's scene changes; it must be destroyed before the engine.
    explicit InputMapper(engine::Engine& engine);
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    // The settings the look drag follows; read at every drag.
    void set_settings(const PlayerSettings* settings) { settings_ = settings; }
    // Called with true to capture the pointer for mouse look, false to let it go.
    std::function<void(bool)> set_capture;

    // One window event; `window_px` is the window's size in the units of its mouse events.
    void handle(const SDL_Event& event, glm::vec2 window_px);
    // After every frame: lets the pointer go when play stops (a dialogue, another scene).
    void after_frame();
    // A new scene has been built (the engine tells it): what the old one held is gone.
    void scene_started();
    // The button the pad's focus is on while a controller drives a menu or a dialogue, else
    // null; the front end marks it.
    engine::Button* focused();
    // Every held key, button, finger and drag lets go (the focus went, the game went to the
    // background): nothing stays pressed for when the player comes back.
    void let_go_of_everything();
    // While true (the settings panel is open) pointers and game keys reach nothing.
    void set_blocked(bool blocked);

    bool captured() const { return captured_; }
    // The mouse, not a finger, was the last pointer to move or click in the window.
    bool mouse_in_use() const { return mouse_in_use_; }
    // True while the scene is in play: a look area on screen and game time running.
    bool in_play();
    // The button a control presses now (one a finger could press where it shows), or null.
    engine::Button* button_for(const Control& control);

private:
    struct HeldButton {
        engine::Button* button = nullptr;
        unsigned serial = 0;
    };
    struct LookDrag {
        engine::TouchAxisArea* area = nullptr;
        glm::vec2 point{0};  // the virtual pointer on the area, in canvas units
        unsigned serial = 0;
    };

    void queue(std::function<void()> f);
    void press(int key, const Control& control);
    void press_now(int key, const Control& control);
    void release(int key);
    void release_now(int key);
    void key_event(const SDL_KeyboardEvent& e);
    void pad_axis(const SDL_ControllerAxisEvent& e);
    void pad_button(const SDL_ControllerButtonEvent& e);
    void pad_added(int device_index);
    void pad_removed(SDL_JoystickID id);
    bool focusable(engine::Button* b);
    void move_focus(glm::vec2 direction);
    void press_focused();
    void ensure_view_drag();
    // Lets go of every held key code up to `up_to_key` (the pad's are the lowest).
    void release_all(int up_to_key = std::numeric_limits<int>::max());
    void update_move_axes();
    void capture(bool on);
    engine::TouchAxisArea* look_area();
    glm::vec2 look_factor();
    void look_by(LookDrag& drag, glm::vec2 canvas_delta);
    void pointer_down(int pointer, glm::vec2 screen_px, bool mouse);
    void pointer_move(int pointer, glm::vec2 screen_px, glm::vec2 screen_delta);
    void pointer_up(int pointer, glm::vec2 screen_px);
    int finger_pointer(SDL_FingerID id, bool allocate);

    struct SceneWatch;

    engine::Engine& engine_;
    SceneWatch* watch_ = nullptr;  // owned by the engine
    const PlayerSettings* settings_ = nullptr;
    unsigned serial_ = 1;  // counts scenes; held things from an older one are dropped
    bool blocked_ = false;
    bool captured_ = false;
    bool mouse_down_ = false;
    bool mouse_in_use_ = false;
    int skip_motion_ = 0;             // motion events to drop after capturing (the pointer's warp)
    std::map<int, HeldButton> held_;  // by key (or mouse button) code
    std::map<int, LookDrag> looks_;   // by pointer
    std::map<SDL_FingerID, int> fingers_;
    LookDrag mouse_look_;  // the captured mouse's and the pad's right stick's drag on the look area
    int next_finger_ = 1;
    glm::ivec2 move_keys_{0};                             // (right - left, up - down) held
    glm::vec2 pad_move_{0};                               // the left stick past its dead zone, up positive
    glm::vec2 pad_look_{0};                               // the right stick past its dead zone, up positive
    std::map<SDL_JoystickID, SDL_GameController*> pads_;  // the controllers opened, by instance
    glm::vec2 left_raw_{0}, right_raw_{0};                // the sticks as their last events left them, y down
    std::array<bool, 2> trigger_down_{};                  // left, right
    engine::Button* focus_ = nullptr;                     // the pad's focus in a menu
    unsigned focus_serial_ = 0;                           // the scene the focus belongs to
    bool pad_drives_menu_ = false;                        // the pad was used out of play: show its focus
    std::array<std::string, 2> held_axes_;                // the axes the keys hold now
    bool keys_moved_input_ = false;                       // the keys set the kit's movement input last
};

}  // namespace display
