/*
 * Turns SDL events into input for the game's touch interface: keys and mouse buttons press its
 * on-screen buttons, drags and mouse motion turn the view, and movement keys drive the player or
 * the virtual axes. handle updates device state such as captured_ and move_keys_ as events arrive,
 * then queues closures on the engine that look up and touch the widgets. Stored widget pointers
 * carry the serial_ of their scene, which scene_started raises, so one from a replaced scene is
 * recognised before it is followed. after_frame must run regularly, since it gives the mouse back
 * when play stops.
 */
#include "desktop/input_map.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace desktop {
namespace {

constexpr int kMousePointer = 0;
constexpr int kLeftMouse = -1;   // held_ keys for mouse buttons, apart from key codes
constexpr int kRightMouse = -3;
// Motion events dropped after the mouse is captured, because the capture itself can move the
// pointer and would jerk the view.
constexpr int kCaptureWarpEvents = 2;

// Splits "Type.Handler argument" at the dot and the first space. "_PlayerUIController.Reload 0"
// gives the handler "Reload" and the argument "0"; with no space the argument is passed as null,
// not as an empty string.
engine::Button* bound_button(engine::Scene& scene, const std::string& binding) {
    const auto dot = binding.find('.');
    const auto space = binding.find(' ');
    const std::string type_name = binding.substr(0, dot);
    const std::string handler = binding.substr(dot + 1, space == std::string::npos ? std::string::npos : space - dot - 1);
    const std::string arg = space == std::string::npos ? std::string() : binding.substr(space + 1);
    return frontend::button_bound_to(scene, type_name, handler, arg.empty() ? nullptr : &arg);
}

// rfind from position 0 can match at the start alone, so the rest of the string is not searched.
bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The look drag feeds the "Look ..." axes; the movement stick the "Move ..." ones.
bool is_look_area(const engine::TouchAxisArea& a) {
    return starts_with(a.horizontal_axis, "Look") || starts_with(a.vertical_axis, "Look");
}


}  // namespace

// Keys act through the buttons bound to these handlers, so a scene without such a button ignores
// the key. press keeps a reference to the control until its closure runs, so a control must
// outlive the queue, as these statics do.
const InputMapper::Control InputMapper::kFire{{"_PlayerUIController.FirePressed"}};
const InputMapper::Control InputMapper::kZoom{{"_PlayerUIController.ZoomPressed"}};
const InputMapper::Control InputMapper::kJump{{"_PlayerUIController.JumpPressed"}};
const InputMapper::Control InputMapper::kRun{{"_PlayerUIController.RunPressed"}};
const InputMapper::Control InputMapper::kGunChange{{"_PlayerUIController.GunChangePressed"}};
const InputMapper::Control InputMapper::kReload{{"_PlayerUIController.Reload 0"}};
// Esc closes the pause dialogue when it is open, else opens it.
const InputMapper::Control InputMapper::kPause{{"_GameUIController.Resume", "_GameUIController.GamePaused"}};
const InputMapper::Control InputMapper::kOk{{"_GameUIController.OK"}};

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

// The service stays with the engine after the mapper is gone, so its pointer back is cleared. The
// engine must still be alive here.
InputMapper::~InputMapper() { watch_->mapper = nullptr; }

void InputMapper::queue(std::function<void()> f) { engine_.queue_input(std::move(f)); }

// Handlers are tried in the order listed and the first one with a button wins, so the order in a
// control is a priority.
engine::Button* InputMapper::button_for(const Control& control) {
    for (const std::string& binding : control.handlers)
        if (engine::Button* b = bound_button(engine_.scene(), binding)) return b;
    return nullptr;
}

// Picks the largest active look area; of equal ones the first found stays. Starting at -1 lets
// even an area of zero size be chosen over none.
engine::TouchAxisArea* InputMapper::look_area() {
    std::vector<engine::TouchAxisArea*> areas;
    engine_.scene().find_components(areas);
    engine::TouchAxisArea* best = nullptr;
    float best_area = -1;
    for (engine::TouchAxisArea* a : areas) {
        if (!a->object().active_in_hierarchy() || !is_look_area(*a)) continue;
        const float size = a->size.x * a->size.y;
        if (size > best_area) {
            best_area = size;
            best = a;
        }
    }
    return best;
}

// A time scale of 0 counts as paused, and a scene without an active look area is not a level to
// look around in. Capturing the mouse by a click depends on this, and so does keeping it.
bool InputMapper::in_play() { return !blocked_ && engine_.time().time_scale > 0 && look_area() != nullptr; }

bool InputMapper::zoomed() {
    const auto* body = engine_.scene().find_component<kit::PlayerBody>();
    return body && body->zoomed;
}

glm::vec2 InputMapper::look_factor() {
    if (!settings_) return glm::vec2(1);
    const bool z = zoomed();
    return {settings_->look_factor_x(z), settings_->look_factor_y(z)};
}

// The serial is compared before the area is touched, since after a scene change the pointer may
// dangle. The point adds up scaled steps instead of following the pointer: with a factor of 0.5, a
// move of 10 canvas units shifts it by 5.
void InputMapper::look_by(LookDrag& drag, glm::vec2 canvas_delta) {
    if (!drag.area || drag.serial != serial_ || !drag.area->is_enabled()) return;
    drag.point += canvas_delta * look_factor();
    drag.area->drag(drag.point);
}

// The serial is taken now and compared when the closure runs, so a press queued before a scene
// change does not land in the new scene. A key already in held_ is not pressed twice.
void InputMapper::press(int key, const Control& control) {
    const unsigned serial = serial_;
    queue([this, key, &control, serial] {
        if (serial != serial_ || held_.count(key)) return;
        engine::Button* b = button_for(control);
        if (!b) return;
        held_[key] = {b, serial_};
        b->pointer_down();
    });
}

// Just a press that reached a button has an entry here, so a stray release does nothing. The entry
// is copied and erased before pointer_up, so held_ is already up to date when the button's handler
// runs.
void InputMapper::release(int key) {
    queue([this, key] {
        auto it = held_.find(key);
        if (it == held_.end()) return;
        HeldButton h = it->second;
        held_.erase(it);
        if (h.serial == serial_ && !h.button->is_destroyed()) h.button->pointer_up(true);
    });
}

// Walks a copy because release erases from held_, which would upset the loop if the closure ran
// straight away.
void InputMapper::release_all() {
    for (auto& [key, h] : std::map<int, HeldButton>(held_)) release(key);
}

// Sends the whole key state, not a change: axes held by the previous call are let go first, then
// the new ones are held. The vector is copied so that later key events do not alter this step.
void InputMapper::update_move_axes() {
    const glm::ivec2 v = move_keys_;
    queue([this, v] {
        for (const std::string& name : held_axes_)
            if (!name.empty()) engine::VirtualAxes::release(name);
        held_axes_ = {};
        // In a level the keys move the player as the stick does, through the kit's movement
        // input; elsewhere (the gun shop's turntable) they hold "Horizontal" and "Vertical".
        if (auto* input = engine_.scene().find_component<kit::PlayerInput>()) {
            // Diagonals are brought to the length of a straight move: (1, 1) becomes about (0.71,
            // 0.71), while (0, 1) stays as it is. A zero vector skips this, as it cannot be
            // normalized.
            glm::vec2 move(v);
            if (move != glm::vec2(0)) move = glm::normalize(move) * std::max(std::abs(move.x), std::abs(move.y));
            // Zero is written once, when the keys that were moving the player come up. After that
            // resting keys leave the input alone, so they do not cancel the on-screen stick.
            if (move != glm::vec2(0) || keys_moved_input_) input->move = move;
            keys_moved_input_ = move != glm::vec2(0);
            return;
        }
        keys_moved_input_ = false;
        if (v == glm::ivec2(0)) return;
        held_axes_ = {"Horizontal", "Vertical"};
        engine::VirtualAxes::hold(held_axes_[0], static_cast<float>(v.x));
        engine::VirtualAxes::hold(held_axes_[1], static_cast<float>(v.y));
    });
}

// Letting go of the mouse also ends its look drag and releases fire and zoom, because later button
// events no longer take the captured path. Repeated calls with the same state do nothing, so
// set_capture hears of changes alone.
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

// Gives a finger a small pointer number at its touch down. Motion or lifting of an unknown finger
// gets -1 and is ignored, as happens after let_go_of_everything has cleared the map.
int InputMapper::finger_pointer(SDL_FingerID id, bool allocate) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    return fingers_[id] = next_finger_++;
}

// A press goes one of three ways: a mouse click on the open view during play captures the mouse, a
// press on a look area starts a drag kept in looks_, and the rest goes to the UI system.
// pointer_move and pointer_up follow the same split by asking looks_ for the pointer.
void InputMapper::pointer_down(int pointer, glm::vec2 px, bool mouse) {
    const unsigned serial = serial_;
    queue([this, pointer, px, mouse, serial] {
        if (serial != serial_ || blocked_) return;
        engine::Scene& scene = engine_.scene();
        const glm::vec2 point = engine::Canvas::screen_to_canvas(px);
        engine::Widget* w = engine::UiInput::hit(scene, point);
        auto* area = dynamic_cast<engine::TouchAxisArea*>(w);
        if (mouse && in_play() && (!w || (area && is_look_area(*area)))) {
            // A click in the view takes the mouse for looking and aiming; it fires nothing.
            capture(true);
            return;
        }
        if (area && is_look_area(*area)) {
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
            // SDL's y grows downward and the canvas's upward, hence the sign. At a scale of 2,
            // moving 20 pixels down gives -10 canvas units.
            look_by(it->second, glm::vec2(delta_px.x, -delta_px.y) / engine::Canvas::scale());
            return;
        }
        if (auto* ui = engine_.service<engine::UiSystem>()) ui->pointer_move(pointer, px);
    });
}

void InputMapper::pointer_up(int pointer, glm::vec2 px) {
    queue([this, pointer, px] {
        auto it = looks_.find(pointer);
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
    // Mouse positions come in window units, which can differ from screen pixels: a 1600 pixel
    // screen in an 800 unit window doubles them. An empty window gives a factor of 1 and no
    // division by zero.
    const glm::vec2 to_screen = window_px.x > 0 && window_px.y > 0 ? screen / window_px : glm::vec2(1);
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            mouse_in_use_ = false;
            const glm::vec2 px(e.tfinger.x * screen.x, e.tfinger.y * screen.y);
            const int pointer = finger_pointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (pointer < 0) return;
            if (e.type == SDL_FINGERDOWN) {
                pointer_down(pointer, px, false);
            } else if (e.type == SDL_FINGERMOTION) {
                pointer_move(pointer, px, glm::vec2(e.tfinger.dx * screen.x, e.tfinger.dy * screen.y));
            } else {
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
            const int key = e.button.button == SDL_BUTTON_LEFT ? kLeftMouse
                            : e.button.button == SDL_BUTTON_RIGHT ? kRightMouse
                                                                   : 0;
            if (!key) return;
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
                    // The first motion after a capture, or after the old drag became invalid,
                    // starts a new drag at the middle of the look area: a rect at (0, 0) of 800 by
                    // 600 starts at (400, 300).
                    if (!mouse_look_.area || mouse_look_.serial != serial_ || !mouse_look_.area->is_enabled()) {
                        engine::TouchAxisArea* area = look_area();
                        if (!area) return;
                        const glm::vec4 r = area->rect();
                        mouse_look_ = {area, glm::vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f), serial_};
                        area->drag(mouse_look_.point);
                    }
                    look_by(mouse_look_, glm::vec2(rel.x, -rel.y) / engine::Canvas::scale());
                });
                return;
            }
            if (mouse_down_) pointer_move(kMousePointer, glm::vec2(e.motion.x, e.motion.y) * to_screen, rel);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode k = e.key.keysym.sym;
            glm::ivec2 before = move_keys_;
            // The latest key wins, and a key coming up clears the axis only if its own direction
            // is in force. With A down and then D the value is 1; letting A go leaves 1, letting D
            // go gives 0.
            auto axis = [&](int& v, int sign) { v = down ? sign : (v == sign ? 0 : v); };
            switch (k) {
                case SDLK_w: case SDLK_UP: axis(move_keys_.y, 1); break;
                case SDLK_s: case SDLK_DOWN: axis(move_keys_.y, -1); break;
                case SDLK_a: case SDLK_LEFT: axis(move_keys_.x, -1); break;
                case SDLK_d: case SDLK_RIGHT: axis(move_keys_.x, 1); break;
                default: break;
            }
            if (move_keys_ != before) {
                // Releases go through even while input is blocked, or a movement begun before
                // would never stop.
                if (!blocked_ || !down) update_move_axes();
                return;
            }
            const Control* control = nullptr;
            switch (k) {
                case SDLK_SPACE: control = &kJump; break;
                case SDLK_LSHIFT: case SDLK_RSHIFT: control = &kRun; break;
                case SDLK_q: control = &kGunChange; break;
                case SDLK_r: control = &kReload; break;
                case SDLK_ESCAPE: control = &kPause; break;
                case SDLK_RETURN: case SDLK_KP_ENTER: control = &kOk; break;
                default: return;
            }
            if (k == SDLK_ESCAPE && down) capture(false);
            if (down && !blocked_) press(k, *control);
            else if (!down) release(k);
            return;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) let_go_of_everything();
            return;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: let_go_of_everything(); return;
        default: return;
    }
}

// Used when the window loses focus or goes to the background, where key and button releases may
// not arrive. move_keys_ is zeroed before update_move_axes, which reads it.
void InputMapper::let_go_of_everything() {
    capture(false);
    release_all();
    move_keys_ = glm::ivec2(0);
    update_move_axes();
    // Fingers down now may never come up here (the window no longer sees them): the stick,
    // the look drag and the held buttons let go as if they had.
    queue([this] {
        for (auto& [pointer, d] : looks_)
            if (d.serial == serial_ && d.area && !d.area->is_destroyed()) d.area->release();
        looks_.clear();
        fingers_.clear();
        if (auto* ui = engine_.service<engine::UiSystem>()) ui->release_all();
    });
    mouse_down_ = false;
}

void InputMapper::after_frame() {
    if (captured_ && !in_play()) capture(false);
}

void InputMapper::scene_started() {
    // Closures queued earlier and drags kept from the old scene now carry a stale serial, which is
    // how the later checks tell them apart.
    ++serial_;
    // Buttons, drags and areas of the old scene are gone with it; keys still down stay down
    // but press nothing until they come up and go down again.
    held_.clear();
    looks_.clear();
    mouse_look_ = {};
    keys_moved_input_ = false;
}

// Unblocking brings nothing back: a button key still down must come up and go down again to press.
void InputMapper::set_blocked(bool blocked) {
    if (blocked == blocked_) return;
    blocked_ = blocked;
    if (blocked) {
        capture(false);
        release_all();
    }
}

}  // namespace desktop
