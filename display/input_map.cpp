/*
 * Translates SDL events from touch, mouse, keyboard and game controllers into presses of the
 * scene's own buttons, drags of its look area and movement values. handle sorts the events and
 * notes raw device state at once; what touches the scene is mostly queued on the engine and
 * checked again when it runs. Held buttons and drags carry the value of serial_ they began under,
 * which scene_started raises, so nothing reaches into a replaced scene. While blocked_ is set new
 * presses are dropped but releases still pass. after_frame must be called each frame for the right
 * stick to turn the view.
 */
#include "display/input_map.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "frontend/look_settings.h"
#include "kit/player/player_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace display {
namespace {

constexpr int kMousePointer = 0;
constexpr int kLeftMouse = -1;  // held_ keys for mouse buttons, apart from key codes
constexpr int kRightMouse = -3;
// Motion events thrown away after a capture begins, so that the movement they report does not turn
// the view.
constexpr int kCaptureWarpEvents = 2;
// Keyboard entries use SDL scancodes, which are not negative, and the mouse uses -1 and -3.
// Everything from a pad is therefore at -100 or below, which lets release_all pick out the pad
// with one comparison.
constexpr int kPadButtonKey = -100;   // held_ keys for pad buttons: this minus the button
constexpr int kPadTriggerKey = -200;  // and for the triggers: this minus the axis
constexpr float kTriggerDown = 0.5f;  // of a trigger's travel: pressed past it
constexpr float kTriggerUp = 0.25f;   // let go below it (the gap keeps a shaky finger from chattering)

// Splits a binding into type, handler and an optional argument after the space:
// "_PlayerUIController.Reload 0" gives "_PlayerUIController", "Reload" and "0". A binding without
// a space passes a null argument, not an empty one.
engine::Button* bound_button(engine::Scene& scene, const std::string& binding) {
    const auto dot = binding.find('.');
    const auto space = binding.find(' ');
    const std::string type_name = binding.substr(0, dot);
    const std::string handler =
        binding.substr(dot + 1, space == std::string::npos ? std::string::npos : space - dot - 1);
    const std::string arg = space == std::string::npos ? std::string() : binding.substr(space + 1);
    // Only what a finger could press there and then: a key never reaches under a dialogue.
    return frontend::reachable_button_bound_to(scene, type_name, handler, arg.empty() ? nullptr : &arg);
}

// A stick's two axes as a vector, up positive: nothing inside the dead zone, then rising
// from 0 to full length at the edge.
glm::vec2 stick(glm::vec2 raw) {
    // SDL reports a stick pushed up as negative.
    raw.y = -raw.y;
    // A stick pushed into a corner can report more than 1 in length, so it is capped.
    const float length = std::min(glm::length(raw), 1.0f);
    // Returning here also keeps a vector of no length away from normalize, which would divide by
    // zero.
    if (length <= InputMapper::kStickDeadZone) return glm::vec2(0);
    // The length is measured from the dead zone's edge so that movement starts from nothing
    // without a jump. If the dead zone were 0.2, a push of 0.6 would give (0.6 - 0.2) / 0.8 = 0.5.
    return glm::normalize(raw) * ((length - InputMapper::kStickDeadZone) / (1 - InputMapper::kStickDeadZone));
}

glm::vec2 middle(const engine::Button& b) {
    const glm::vec4 r = b.rect();
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

}  // namespace

// button_for tries a control's bindings in order and takes the first with a reachable button, so
// their order is their priority.
const InputMapper::Control InputMapper::kFire{{"_PlayerUIController.FirePressed"}};
const InputMapper::Control InputMapper::kZoom{{"_PlayerUIController.ZoomPressed"}};
const InputMapper::Control InputMapper::kJump{{"_PlayerUIController.JumpPressed"}};
const InputMapper::Control InputMapper::kRun{{"_PlayerUIController.RunPressed"}};
const InputMapper::Control InputMapper::kGunChange{{"_PlayerUIController.GunChangePressed"}};
const InputMapper::Control InputMapper::kReload{{"_PlayerUIController.Reload 0"}};
// Esc closes the pause dialogue when it is open, else opens it.
const InputMapper::Control InputMapper::kPause{{"_GameUIController.Resume", "_GameUIController.GamePaused"}};
const InputMapper::Control InputMapper::kOk{{"_GameUIController.OK"}};
// Without the Resume binding that kPause has, this one can open the pause dialogue but not close
// it.
const InputMapper::Control InputMapper::kPauseLevel{{"_GameUIController.GamePaused"}};

// Tells the mapper at once when a scene is replaced, before any queued input reaches it.
struct InputMapper::SceneWatch : engine::EngineService {
    InputMapper* mapper = nullptr;
    void scene_started(engine::Scene&) override {
        if (mapper) mapper->scene_started();
    }
};

InputMapper::InputMapper(engine::Engine& engine) : engine_(engine) {
    watch_ = &engine_.add_service<SceneWatch>();
    watch_->mapper = this;
}

InputMapper::~InputMapper() {
    // The watch was added to the engine as a service and may still be called after the mapper is
    // gone; the null pointer makes it do nothing.
    watch_->mapper = nullptr;
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void InputMapper::queue(std::function<void()> f) { engine_.queue_input(std::move(f)); }

engine::Button* InputMapper::button_for(const Control& control) {
    for (const std::string& binding : control.handlers)
        if (engine::Button* b = bound_button(engine_.scene(), binding)) return b;
    return nullptr;
}

// Of the active look areas the largest by canvas size wins. The search starts from -1 so that even
// an area of no size can be chosen; null means the scene has none.
engine::TouchAxisArea* InputMapper::look_area() {
    std::vector<engine::TouchAxisArea*> areas;
    engine_.scene().find_components(areas);
    engine::TouchAxisArea* best = nullptr;
    float best_area = -1;
    for (engine::TouchAxisArea* a : areas) {
        if (!a->object().active_in_hierarchy() || !frontend::is_look_area(*a)) continue;
        const float size = a->size.x * a->size.y;
        if (size > best_area) {
            best_area = size;
            best = a;
        }
    }
    return best;
}

// Needs running time as well as a look area, so a dialogue that stops time counts as out of play
// and gives the pad and the mouse back to the menus.
bool InputMapper::in_play() { return !blocked_ && engine_.time().time_scale > 0 && look_area() != nullptr; }

glm::vec2 InputMapper::look_factor() {
    static const frontend::LookSettings kDefaults;
    return frontend::look_factor(settings_ ? *settings_ : kDefaults, engine_.scene());
}

// The drag keeps a running point and hands the area that point, not the step. The serial is
// compared before the area is touched, since a pointer from an older scene may no longer be valid.
void InputMapper::look_by(LookDrag& drag, glm::vec2 canvas_delta) {
    if (!drag.area || drag.serial != serial_ || !drag.area->is_enabled()) return;
    drag.point += canvas_delta * look_factor();
    drag.area->drag(drag.point);
}

// The control is captured by reference and read later, so it must outlive the queue; the static
// controls do. The serial is taken now, so a press made before a scene change is dropped instead
// of landing in the new scene.
void InputMapper::press(int key, const Control& control) {
    const unsigned serial = serial_;
    queue([this, key, &control, serial] {
        if (serial == serial_) press_now(key, control);
    });
}

void InputMapper::press_now(int key, const Control& control) {
    // A key that already holds a button is ignored, so each press gets one release.
    if (held_.count(key)) return;
    engine::Button* b = button_for(control);
    if (!b) return;
    // The button itself is remembered, not the control: the release must go to the button that was
    // pressed even if another would answer to the control by then.
    held_[key] = {b, serial_};
    b->pointer_down();
}

// Carries no serial or blocked check of its own: the held entry has the serial, and a release must
// get through while input is blocked.
void InputMapper::release(int key) {
    queue([this, key] { release_now(key); });
}

void InputMapper::release_now(int key) {
    auto it = held_.find(key);
    if (it == held_.end()) return;
    HeldButton h = it->second;
    // Taken out of the map before the button is told, so that whatever pointer_up sets off finds
    // the key already free.
    held_.erase(it);
    if (h.serial == serial_ && !h.button->is_destroyed()) h.button->pointer_up(true);
}

void InputMapper::release_all(int up_to_key) {
    // Queued after any press still waiting, so that one is let go too.
    queue([this, up_to_key] {
        // Walks a copy because release_now erases from held_ itself.
        for (auto& [key, h] : std::map<int, HeldButton>(held_))
            if (key <= up_to_key) release_now(key);
    });
}

void InputMapper::update_move_axes() {
    // Keys held win over the stick; the stick keeps its own length.
    glm::vec2 v(move_keys_);
    // Two keys at once must not move faster than one: (1, 1) becomes (0.71, 0.71), of length 1.
    // The factor is 1 for whole key values.
    if (v != glm::vec2(0)) v = glm::normalize(v) * std::max(std::abs(v.x), std::abs(v.y));
    else v = pad_move_;
    queue([this, v] {
        // The axes held by the last update are let go first, so a change of direction or of scene
        // leaves none stuck.
        for (const std::string& name : held_axes_)
            if (!name.empty()) engine::VirtualAxes::release(name);
        held_axes_ = {};
        // In a level the keys move the player as the stick does, through the kit's movement
        // input; elsewhere (the gun shop's turntable) they hold "Horizontal" and "Vertical".
        if (auto* input = engine_.scene().find_component<kit::PlayerInput>()) {
            // A zero is written only once, just after these devices moved the player. Written on
            // every update it would wipe out movement that came from elsewhere, such as the touch
            // stick.
            if (v != glm::vec2(0) || keys_moved_input_) input->move = v;
            keys_moved_input_ = v != glm::vec2(0);
            return;
        }
        keys_moved_input_ = false;
        if (v == glm::vec2(0)) return;
        held_axes_ = {"Horizontal", "Vertical"};
        engine::VirtualAxes::hold(held_axes_[0], v.x);
        engine::VirtualAxes::hold(held_axes_[1], v.y);
    });
}

// Does nothing when the state is unchanged, so callers may ask for false freely. Letting go also
// ends the view drag and queues the release of both mouse buttons, since a captured click may
// still hold fire or zoom.
void InputMapper::capture(bool on) {
    if (on == captured_) return;
    captured_ = on;
    skip_motion_ = on ? kCaptureWarpEvents : 0;
    if (!on) {
        if (mouse_look_.area && mouse_look_.serial == serial_ && !mouse_look_.area->is_destroyed())
            mouse_look_.area->release();
        mouse_look_ = {};
        release(kLeftMouse);
        release(kRightMouse);
    }
    if (set_capture) set_capture(on);
}

// Gives each SDL finger a pointer number of its own for as long as it is down. A finger not seen
// going down yields -1 unless allocation is asked for, and its event is then ignored.
int InputMapper::finger_pointer(SDL_FingerID id, bool allocate) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    return fingers_[id] = next_finger_++;
}

void InputMapper::pointer_down(int pointer, glm::vec2 px, bool mouse) {
    const unsigned serial = serial_;
    queue([this, pointer, px, mouse, serial] {
        if (serial != serial_ || blocked_) return;
        engine::Scene& scene = engine_.scene();
        const glm::vec2 point = engine::Canvas::screen_to_canvas(px);
        // The hit test waits until the queued step runs, so it sees the widgets as they are then
        // and not as they were when the event arrived.
        engine::Widget* w = engine::UiInput::hit(scene, point);
        auto* area = dynamic_cast<engine::TouchAxisArea*>(w);
        if (mouse && in_play() && (!w || (area && frontend::is_look_area(*area)))) {
            // A click in the view takes the mouse for looking and aiming; it fires nothing.
            capture(true);
            return;
        }
        // Reached by a finger, or by the mouse when out of play. The first drag call gives the
        // area its starting point, and later moves add to it.
        if (area && frontend::is_look_area(*area)) {
            LookDrag& d = looks_[pointer];
            d = {area, point, serial_};
            area->drag(point);
            return;
        }
        if (auto* ui = engine_.service<engine::UiSystem>()) ui->pointer_down(pointer, px);
    });
}

void InputMapper::pointer_move(int pointer, glm::vec2 px, glm::vec2 delta_px) {
    queue([this, pointer, px, delta_px] {
        auto it = looks_.find(pointer);
        if (it != looks_.end()) {
            // Pixels become canvas units and y turns round, as the canvas grows upwards: at a
            // scale of 2, a move 10 pixels down is -5 units.
            look_by(it->second, glm::vec2(delta_px.x, -delta_px.y) / engine::Canvas::scale());
            return;
        }
        if (auto* ui = engine_.service<engine::UiSystem>()) ui->pointer_move(pointer, px);
    });
}

void InputMapper::pointer_up(int pointer, glm::vec2 px) {
    queue([this, pointer, px] {
        auto it = looks_.find(pointer);
        // A pointer that began as a look drag ends as one, and the UI system never hears of it.
        if (it != looks_.end()) {
            LookDrag d = it->second;
            looks_.erase(it);
            if (d.serial == serial_ && !d.area->is_destroyed()) d.area->release();
            return;
        }
        if (auto* ui = engine_.service<engine::UiSystem>()) ui->pointer_up(pointer, px);
    });
}

void InputMapper::handle(const SDL_Event& e, glm::vec2 window_px) {
    const glm::vec2 screen = engine::Canvas::screen_size();
    // Mouse events come in window units, which can differ from pixels: a window 800 wide over a
    // screen 1600 wide gives a factor of 2. A window with no size, as it may be when minimised,
    // uses 1 and avoids the division.
    const glm::vec2 to_screen = window_px.x > 0 && window_px.y > 0 ? screen / window_px : glm::vec2(1);
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            mouse_in_use_ = false;
            const glm::vec2 px(e.tfinger.x * screen.x, e.tfinger.y * screen.y);
            // Only a finger going down is given a number. Motion or lifting after the fingers were
            // cleared, as on a loss of focus, finds none and stops here.
            const int pointer = finger_pointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (pointer < 0) return;
            if (e.type == SDL_FINGERDOWN) {
                pointer_down(pointer, px, false);
            } else if (e.type == SDL_FINGERMOTION) {
                pointer_move(pointer, px, glm::vec2(e.tfinger.dx * screen.x, e.tfinger.dy * screen.y));
            } else {
                // Forgotten at once, while the queued release keeps its own copy of the number.
                // SDL may reuse the finger's id, and the next touch then gets a fresh number.
                fingers_.erase(e.tfinger.fingerId);
                pointer_up(pointer, px);
            }
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;  // the finger events carry it
            mouse_in_use_ = true;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const int key = e.button.button == SDL_BUTTON_LEFT    ? kLeftMouse
                            : e.button.button == SDL_BUTTON_RIGHT ? kRightMouse
                                                                  : 0;
            if (!key) return;
            // While the mouse is captured its position means nothing, so its buttons fire and zoom
            // instead of clicking widgets.
            if (captured_) {
                if (down) press(key, key == kLeftMouse ? kFire : kZoom);
                else release(key);
                return;
            }
            if (key != kLeftMouse) return;
            const glm::vec2 px = glm::vec2(e.button.x, e.button.y) * to_screen;
            if (down) {
                mouse_down_ = true;
                pointer_down(kMousePointer, px, true);
            } else if (mouse_down_) {
                mouse_down_ = false;
                pointer_up(kMousePointer, px);
            }
            return;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            const glm::vec2 rel = glm::vec2(e.motion.xrel, e.motion.yrel) * to_screen;
            if (captured_) {
                if (skip_motion_ > 0) {
                    --skip_motion_;
                    return;
                }
                const unsigned serial = serial_;
                queue([this, rel, serial] {
                    if (serial != serial_ || blocked_) return;
                    // Makes sure there is a live drag to add to: the first motion after a capture
                    // or a scene change has none yet.
                    ensure_view_drag();
                    look_by(mouse_look_, glm::vec2(rel.x, -rel.y) / engine::Canvas::scale());
                });
                return;
            }
            if (mouse_down_) pointer_move(kMousePointer, glm::vec2(e.motion.x, e.motion.y) * to_screen, rel);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(e.key); return;
        case SDL_CONTROLLERAXISMOTION: pad_axis(e.caxis); return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: pad_button(e.cbutton); return;
        case SDL_CONTROLLERDEVICEADDED: pad_added(e.cdevice.which); return;
        case SDL_CONTROLLERDEVICEREMOVED: pad_removed(e.cdevice.which); return;
        case SDL_WINDOWEVENT:
            // The releases for keys and buttons held now may go to another window, so they are let
            // go here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) let_go_of_everything();
            return;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: let_go_of_everything(); return;
        default: return;
    }
}

void InputMapper::key_event(const SDL_KeyboardEvent& e) {
    // The system repeats a key that is held down; only the first press counts.
    if (e.repeat) return;
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Scancode sc = e.keysym.scancode;
    static const KeyBindings kDefaultKeys;
    const KeyBindings& keys = settings_ ? settings_->keys : kDefaultKeys;
    KeyAction action = keys.action_for(sc);
    // Runs after the lookup in the bindings, so the arrows and the keypad's Enter keep these
    // meanings whatever the player has bound them to.
    switch (sc) {
        case SDL_SCANCODE_UP: action = KeyAction::Forward; break;
        case SDL_SCANCODE_DOWN: action = KeyAction::Back; break;
        case SDL_SCANCODE_LEFT: action = KeyAction::Left; break;
        case SDL_SCANCODE_RIGHT: action = KeyAction::Right; break;
        case SDL_SCANCODE_KP_ENTER: action = KeyAction::Ok; break;
        default: break;
    }
    // Tested by key and not by action, so Esc gives the mouse back even when pause is bound
    // elsewhere.
    if (sc == SDL_SCANCODE_ESCAPE && down) capture(false);
    const glm::ivec2 before = move_keys_;
    // The last key pressed wins. With forward held (1), pressing back gives -1; letting go of
    // forward then changes nothing as the value is no longer its own, and letting go of back gives
    // 0.
    auto axis = [&](int& v, int sign) { v = down ? sign : (v == sign ? 0 : v); };
    const Control* control = nullptr;
    switch (action) {
        case KeyAction::Forward: axis(move_keys_.y, 1); break;
        case KeyAction::Back: axis(move_keys_.y, -1); break;
        case KeyAction::Left: axis(move_keys_.x, -1); break;
        case KeyAction::Right: axis(move_keys_.x, 1); break;
        case KeyAction::Jump: control = &kJump; break;
        case KeyAction::Run: control = &kRun; break;
        case KeyAction::GunChange: control = &kGunChange; break;
        case KeyAction::Reload: control = &kReload; break;
        case KeyAction::Pause: control = &kPause; break;
        case KeyAction::Ok: control = &kOk; break;
        case KeyAction::Count: return;
    }
    if (move_keys_ != before) {
        // While blocked a new direction is only noted, but a key let go is still passed on.
        if (!blocked_ || !down) update_move_axes();
        return;
    }
    if (!control) return;
    if (action == KeyAction::Pause && down) capture(false);
    if (down && !blocked_) press(sc, *control);
    else if (!down) release(sc);
}

// SDL names a device by its index when it is added and by its instance id afterwards, so the pad
// is stored under the instance id that pad_removed will be given. All pads write to the same stick
// and trigger state.
void InputMapper::pad_added(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) {
        engine::log::warn("controller: cannot open device {}: {}", device_index, SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads_.count(id)) {  // announced twice (at start-up and by its event): opened once
        // SDL counts how often a controller is opened, so this close undoes only the second
        // opening and the stored pad stays usable.
        SDL_GameControllerClose(pad);
        return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    engine::log::info("controller: {} connected", name ? name : "a game controller");
}

void InputMapper::pad_removed(SDL_JoystickID id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    engine::log::info("controller: disconnected");
    // What the pad held lets go: the sticks stand, its buttons and triggers come up.
    pad_move_ = pad_look_ = left_raw_ = right_raw_ = glm::vec2(0);
    trigger_down_ = {};
    update_move_axes();
    // Covers buttons from -100 down and triggers from -200 down, and leaves what the keyboard and
    // mouse hold alone.
    release_all(kPadButtonKey);
    pad_drives_menu_ = false;
}

void InputMapper::pad_axis(const SDL_ControllerAxisEvent& e) {
    // SDL's axes run from -32768 to 32767, so the far negative end comes out a hair beyond -1;
    // stick caps it.
    const float value = static_cast<float>(e.value) / 32767.0f;
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY: {
            // An event carries one axis; the other is as its last event left it.
            (e.axis == SDL_CONTROLLER_AXIS_LEFTX ? left_raw_.x : left_raw_.y) = value;
            const glm::vec2 before = pad_move_;
            pad_move_ = stick(left_raw_);
            // Jitter inside the dead zone gives zero each time and queues nothing. While blocked
            // only the return to rest is passed on.
            if (pad_move_ != before && (!blocked_ || pad_move_ == glm::vec2(0))) update_move_axes();
            return;
        }
        case SDL_CONTROLLER_AXIS_RIGHTX:
        case SDL_CONTROLLER_AXIS_RIGHTY: {
            (e.axis == SDL_CONTROLLER_AXIS_RIGHTX ? right_raw_.x : right_raw_.y) = value;
            // Only stored: a stick held still sends no more events, so after_frame applies it
            // frame by frame.
            pad_look_ = stick(right_raw_);
            return;
        }
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            const int key = kPadTriggerKey - e.axis;
            bool& down = trigger_down_[e.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1 : 0];
            // A pull to 0.6 presses, easing to 0.3 keeps it down, and 0.2 lets go. The state is
            // noted even while blocked, so a trigger pulled then does not fire when the block
            // ends; it must come up first.
            if (!down && value > kTriggerDown) {
                down = true;
                if (!blocked_) press(key, e.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? kFire : kZoom);
            } else if (down && value < kTriggerUp) {
                down = false;
                release(key);
            }
            return;
        }
        default: return;
    }
}

void InputMapper::pad_button(const SDL_ControllerButtonEvent& e) {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    const int key = kPadButtonKey - e.button;
    if (!down) {
        // Handled before the blocked check, so a button held when the block began still comes up.
        release(key);
        return;
    }
    if (blocked_) return;
    const Control* control = nullptr;
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_X: control = &kReload; break;
        case SDL_CONTROLLER_BUTTON_Y: control = &kGunChange; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: control = &kRun; break;
        case SDL_CONTROLLER_BUTTON_START:
            // The mouse is given back before the pause dialogue opens, so it can be used there.
            capture(false);
            control = &kPause;
            break;
        default: break;
    }
    if (control) {
        press(key, *control);
        return;
    }
    // Left at zero for A, which is how the queued step tells A from the D-pad.
    glm::vec2 direction(0);
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: direction = {0, 1}; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: direction = {0, -1}; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: direction = {-1, 0}; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: direction = {1, 0}; break;
        case SDL_CONTROLLER_BUTTON_A: break;
        default: return;
    }
    const unsigned serial = serial_;
    queue([this, key, direction, serial] {
        if (serial != serial_ || blocked_) return;
        // Decided when the step runs, since an input queued before it may have opened or closed a
        // dialogue.
        if (in_play()) {
            // In play A jumps; the D-pad does nothing.
            if (direction == glm::vec2(0)) press_now(key, kJump);
            return;
        }
        // The first D-pad press out of play shows where the focus is; A presses at once.
        const bool shown = pad_drives_menu_;
        pad_drives_menu_ = true;
        if (direction == glm::vec2(0)) press_focused();
        else if (shown) move_focus(direction);
    });
}

// Accepts null. press_blocker answers with a reason, so an empty string means that the button can
// be pressed.
bool InputMapper::focusable(engine::Button* b) {
    return b && !b->is_destroyed() && frontend::on_screen(*b) && frontend::press_blocker(engine_.scene(), *b).empty();
}

// Besides answering, it chooses and remembers a focus when the old one no longer serves. Null
// means that no focus should show: the pad is not driving the menu, input is blocked, no pad is
// connected, the game is in play or nothing can be pressed.
engine::Button* InputMapper::focused() {
    if (!pad_drives_menu_ || blocked_ || pads_.empty() || in_play()) return nullptr;
    // The serial is compared first, because focus_ may point into a scene that is gone.
    if (focus_serial_ == serial_ && focusable(focus_)) return focus_;
    // A new screen, or the focused button went: a dialogue's OK first, else the first button.
    focus_serial_ = serial_;
    focus_ = button_for(kOk);
    if (focusable(focus_)) return focus_;
    focus_ = nullptr;
    std::vector<engine::Button*> buttons;
    engine_.scene().find_components(buttons);
    for (engine::Button* b : buttons)
        if (focusable(b)) return focus_ = b;
    return nullptr;
}

void InputMapper::move_focus(glm::vec2 direction) {
    engine::Button* from = focused();
    if (!from) return;
    // The nearest button that way (the canvas's y grows upwards, as the D-pad's does), a
    // step aside counting twice a step ahead.
    const glm::vec2 d = direction;
    const glm::vec2 c = middle(*from);
    std::vector<engine::Button*> buttons;
    engine_.scene().find_components(buttons);
    engine::Button* best = nullptr;
    float best_score = 0;
    for (engine::Button* b : buttons) {
        if (b == from || !focusable(b)) continue;
        const glm::vec2 to = middle(*b) - c;
        const float ahead = glm::dot(to, d);
        // Buttons behind, or level with the focused one, do not count; the half unit absorbs
        // rounding in the layout.
        if (ahead <= 0.5f) continue;
        // The second term is the distance off the line of travel. Going right, a button 100 across
        // and 10 up scores 100 + 20 = 120 and beats one 90 across and 40 up at 90 + 80 = 170.
        const float score = ahead + 2 * std::abs(to.x * d.y - to.y * d.x);
        if (!best || score < best_score) {
            best = b;
            best_score = score;
        }
    }
    if (best) focus_ = best;
}

void InputMapper::press_focused() {
    engine::Button* b = focused();
    if (!b) return;
    // Goes through a tap at the button's place, not a direct call, and the answer is empty when it
    // worked; otherwise it is the reason to log.
    const std::string why = frontend::tap_where_shown(engine_, *b);
    if (!why.empty()) engine::log::warn("controller: {}", why);
}

void InputMapper::ensure_view_drag() {
    if (mouse_look_.area && mouse_look_.serial == serial_ && mouse_look_.area->is_enabled()) return;
    engine::TouchAxisArea* area = look_area();
    if (!area) {
        // Cleared so that look_by, called next, finds no area and does nothing.
        mouse_look_ = {};
        return;
    }
    const glm::vec4 r = area->rect();
    // Neither a captured mouse nor a stick has a place on the screen, so the drag starts from the
    // middle of the area and moves by steps from there.
    mouse_look_ = {area, glm::vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f), serial_};
    area->drag(mouse_look_.point);
}

void InputMapper::let_go_of_everything() {
    capture(false);
    release_all();
    // All of this must be zero before update_move_axes, which reads the keys and the stick at once
    // and queues only the result.
    move_keys_ = glm::ivec2(0);
    pad_move_ = pad_look_ = left_raw_ = right_raw_ = glm::vec2(0);
    trigger_down_ = {};
    update_move_axes();
    // Fingers down now may never come up here (the window no longer sees them): the stick,
    // the look drag and the held buttons let go as if they had.
    queue([this] {
        for (auto& [pointer, d] : looks_)
            if (d.serial == serial_ && d.area && !d.area->is_destroyed()) d.area->release();
        looks_.clear();
        // Cleared within the queue, after the pointers have let go. A later event from one of
        // these fingers gets no pointer until it goes down again.
        fingers_.clear();
        if (auto* ui = engine_.service<engine::UiSystem>()) ui->release_all();
    });
    mouse_down_ = false;
}

void InputMapper::after_frame() {
    // Play can end without any input, as when a dialogue stops time, so this is looked at every
    // frame.
    if (captured_ && !in_play()) capture(false);
    // The right stick drags the look area for as long as it is held over.
    if (pad_look_ != glm::vec2(0) && !blocked_) {
        // Multiplied by the frame's time so the turn rate does not depend on the frame rate: half
        // a push over 0.02 s moves the drag by a hundredth of kPadLookSpeed, before the look
        // factor.
        const glm::vec2 delta = pad_look_ * kPadLookSpeed * engine_.time().unscaled_frame_time;
        const unsigned serial = serial_;
        queue([this, delta, serial] {
            if (serial != serial_ || blocked_ || !in_play()) return;
            ensure_view_drag();
            look_by(mouse_look_, delta);
        });
    }
}

void InputMapper::scene_started() {
    // Presses, look motion and pointer downs still queued compare their own serial with this one
    // and drop out.
    ++serial_;
    // Buttons, drags and areas of the old scene are gone with it; keys still down stay down
    // but press nothing until they come up and go down again.
    held_.clear();
    looks_.clear();
    mouse_look_ = {};
    keys_moved_input_ = false;
}

// Only a change acts. Ending the block restores nothing: a button still held must be let go and
// pressed again to count.
void InputMapper::set_blocked(bool blocked) {
    if (blocked == blocked_) return;
    blocked_ = blocked;
    if (blocked) {
        capture(false);
        // The releases run later, with the block already on, which works because release_now does
        // not look at it.
        release_all();
    }
}

}  // namespace display
