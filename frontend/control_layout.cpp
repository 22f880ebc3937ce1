#include "frontend/control_layout.h"

#include "frontend/controls.h"

#include "engine/prefs/pref_store.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"

#include <set>
#include <string>
#include <vector>

namespace frontend {

namespace {

constexpr std::string_view kControllerType = "_PlayerUIController";

bool bound_to_controller(const std::vector<engine::Binding>& list) {
    for (const engine::Binding& b : list)
        if (b.target && b.target->type() && b.target->type()->name == kControllerType) return true;
    return false;
}

bool is_control(const engine::Component& c) {
    if (dynamic_cast<const engine::TouchAxisArea*>(&c)) return true;
    if (const auto* b = dynamic_cast<const engine::Button*>(&c))
        return bound_to_controller(b->on_pointer_down) || bound_to_controller(b->on_pointer_up) ||
               bound_to_controller(b->on_click);
    if (const auto* s = dynamic_cast<const engine::Slider*>(&c)) return bound_to_controller(s->on_value_changed);
    return false;
}

void mirror(engine::Widget& w) {
    w.anchor.x = 1 - w.anchor.x;
    w.pivot.x = 1 - w.pivot.x;
    w.offset.x = -w.offset.x;
    // A text keeps to the screen's edge it faces: its left and right alignments swap too.
    if (auto* t = dynamic_cast<engine::Text*>(&w)) {
        using A = engine::TextAlign;
        switch (t->alignment) {
            case A::UpperLeft: t->alignment = A::UpperRight; break;
            case A::UpperRight: t->alignment = A::UpperLeft; break;
            case A::MiddleLeft: t->alignment = A::MiddleRight; break;
            case A::MiddleRight: t->alignment = A::MiddleLeft; break;
            case A::LowerLeft: t->alignment = A::LowerRight; break;
            case A::LowerRight: t->alignment = A::LowerLeft; break;
            default: break;
        }
    }
}

// Mirrors each scene as it starts, when the store asks for it.
class HandedLayout : public engine::EngineService {
public:
    explicit HandedLayout(engine::Engine& engine) : engine_(engine) {}
    void scene_started(engine::Scene& scene) override {
        if (left_handed(engine_.prefs())) mirror_controls(scene);
    }

private:
    engine::Engine& engine_;
};

}  // namespace

bool left_handed(const engine::PrefStore& prefs) { return prefs.get_int(std::string(kLeftHandedKey)) != 0; }

void mirror_controls(engine::Scene& scene) {
    // Every control and each widget it sits in, once: mirrored at every level, a control
    // lands mirrored across the whole canvas, however its panels are nested.
    // An object's widgets (an image and the button on it) each keep their own placement.
    std::set<engine::SceneObject*> objects;
    for (const auto& o : scene.objects())
        for (const auto& c : o->components())
            if (!c->is_destroyed() && is_control(*c))
                for (engine::SceneObject* p = o.get(); p; p = p->parent()) objects.insert(p);
    // The ammunition count reads with the fire and reload buttons: it changes sides with them.
    for (engine::SceneObject* p = field_object(scene, "_PlayerUIManager", "ammoText"); p; p = p->parent())
        objects.insert(p);
    std::vector<engine::Widget*> widgets;
    for (engine::SceneObject* o : objects) o->get_components(widgets);
    for (engine::Widget* w : widgets) mirror(*w);
}

void lay_out_controls_by_hand(engine::Engine& engine) { engine.add_service<HandedLayout>(engine); }

}  // namespace frontend
