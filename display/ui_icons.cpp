#include "display/ui_icons.h"

#include "engine/scene/type_registry.h"
#include "engine/ui/widgets.h"

#include <imgui.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace display {
namespace {

constexpr std::pair<std::string_view, Icon> kHandlers[] = {
    {"FirePressed", Icon::Fire}, {"ZoomPressed", Icon::Zoom}, {"Reload", Icon::Reload},
    {"JumpPressed", Icon::Jump}, {"RunPressed", Icon::Run},   {"GunChangePressed", Icon::Gun},
    {"GamePaused", Icon::Pause},
};

// Points in the icon's own units: -0.5 to 0.5 across its square, y down.
struct Pen {
    ImDrawList& list;
    ImVec2 c;
    float s;
    ImU32 col;

    ImVec2 at(float x, float y) const { return ImVec2(c.x + x * s, c.y + y * s); }
    // A thick stroke through the points, with round ends.
    void stroke(std::initializer_list<ImVec2> pts, float width) const {
        ImVec2 at_px[8];
        int n = 0;
        for (const ImVec2& p : pts)
            if (n < 8) at_px[n++] = at(p.x, p.y);
        list.AddPolyline(at_px, n, col, 0, width * s);
        // Round ends only: few vertices, which the software renderer pays for one by one.
        list.AddCircleFilled(at_px[0], width * s * 0.5f, col, 6);
        list.AddCircleFilled(at_px[n - 1], width * s * 0.5f, col, 6);
    }
    void box(float x0, float y0, float x1, float y1, float round = 0) const {
        list.AddRectFilled(at(x0, y0), at(x1, y1), col, round * s);
    }
    void quad(ImVec2 a, ImVec2 b, ImVec2 d, ImVec2 e) const {
        list.AddQuadFilled(at(a.x, a.y), at(b.x, b.y), at(d.x, d.y), at(e.x, e.y), col);
    }
};

// A ring with four ticks and a dot: where the shot goes.
void fire(const Pen& p) {
    p.list.AddCircle(p.c, 0.3f * p.s, p.col, 20, 0.075f * p.s);
    for (const auto& [dx, dy] : {std::pair{1.f, 0.f}, {-1.f, 0.f}, {0.f, 1.f}, {0.f, -1.f}})
        p.list.AddLine(p.at(dx * 0.17f, dy * 0.17f), p.at(dx * 0.47f, dy * 0.47f), p.col, 0.07f * p.s);
    p.list.AddCircleFilled(p.c, 0.055f * p.s, p.col, 8);
}

// A rifle scope from the side: the tube, its two bells and the turret.
void zoom(const Pen& p) {
    p.box(-0.34f, -0.07f, 0.30f, 0.07f, 0.03f);
    p.quad({0.18f, -0.08f}, {0.46f, -0.17f}, {0.46f, 0.17f}, {0.18f, 0.08f});      // objective bell
    p.quad({-0.46f, -0.13f}, {-0.30f, -0.08f}, {-0.30f, 0.08f}, {-0.46f, 0.13f});  // eyepiece
    p.box(-0.07f, -0.2f, 0.07f, -0.06f, 0.02f);                                    // turret
    p.box(-0.2f, 0.06f, -0.12f, 0.2f);                                             // rings onto the gun
    p.box(0.06f, 0.06f, 0.14f, 0.2f);
}

// Most of a circle and the arrow head at its end.
void reload(const Pen& p) {
    constexpr float pi = std::numbers::pi_v<float>;
    const float r = 0.3f * p.s;
    const float a0 = -pi * 0.35f, a1 = pi * 1.3f;
    p.list.PathArcTo(p.c, r, a0, a1, 16);
    p.list.PathStroke(p.col, 0, 0.085f * p.s);
    // The head at the start of the arc, pointing along it against the sweep.
    const ImVec2 tip(p.c.x + std::cos(a0) * r, p.c.y + std::sin(a0) * r);
    const ImVec2 along(std::sin(a0), -std::cos(a0));  // the tangent, backwards
    const ImVec2 out(std::cos(a0), std::sin(a0));
    const float h = 0.2f * p.s, w = 0.15f * p.s;
    p.list.AddTriangleFilled(ImVec2(tip.x + along.x * h, tip.y + along.y * h),
                             ImVec2(tip.x + out.x * w, tip.y + out.y * w), ImVec2(tip.x - out.x * w, tip.y - out.y * w),
                             p.col);
}

// An up chevron over the ground.
void jump(const Pen& p) {
    p.stroke({{-0.28f, 0.04f}, {0, -0.24f}, {0.28f, 0.04f}}, 0.1f);
    p.stroke({{-0.3f, 0.3f}, {0.3f, 0.3f}}, 0.07f);
}

// A figure running to the right.
void run(const Pen& p) {
    p.list.AddCircleFilled(p.at(0.12f, -0.33f), 0.085f * p.s, p.col, 10);
    constexpr float w = 0.085f;
    p.stroke({{0.06f, -0.19f}, {-0.04f, 0.06f}}, w + 0.02f);             // body
    p.stroke({{0.05f, -0.16f}, {0.2f, -0.06f}, {0.3f, -0.16f}}, w);      // front arm
    p.stroke({{0.04f, -0.16f}, {-0.13f, -0.12f}, {-0.22f, -0.01f}}, w);  // back arm
    p.stroke({{-0.04f, 0.06f}, {0.13f, 0.17f}, {0.08f, 0.38f}}, w);      // front leg
    p.stroke({{-0.04f, 0.06f}, {-0.15f, 0.22f}, {-0.34f, 0.22f}}, w);    // back leg
}

// A rifle's side view: barrel, body, stock, grip and magazine.
void gun(const Pen& p) {
    p.box(0.08f, -0.11f, 0.48f, -0.05f);                                      // barrel
    p.box(-0.2f, -0.14f, 0.14f, 0.02f, 0.02f);                                // body
    p.quad({-0.2f, -0.12f}, {-0.2f, 0.0f}, {-0.48f, 0.1f}, {-0.48f, -0.1f});  // stock
    p.quad({-0.14f, 0.0f}, {-0.04f, 0.0f}, {-0.08f, 0.2f}, {-0.19f, 0.2f});   // grip
    p.quad({0.02f, 0.0f}, {0.12f, 0.0f}, {0.16f, 0.22f}, {0.06f, 0.24f});     // magazine
    p.box(-0.06f, -0.2f, 0.06f, -0.14f, 0.02f);                               // sight
}

// Two bars.
void pause(const Pen& p) {
    p.box(-0.2f, -0.26f, -0.06f, 0.26f, 0.03f);
    p.box(0.06f, -0.26f, 0.2f, 0.26f, 0.03f);
}

// A padlock: its shackle, its body and a keyhole cut through it.
void lock(const Pen& p) {
    constexpr float pi = std::numbers::pi_v<float>;
    p.list.PathArcTo(p.at(0, -0.1f), 0.2f * p.s, pi, 2 * pi, 10);
    p.list.PathStroke(p.col, 0, 0.09f * p.s);
    p.list.AddLine(p.at(-0.2f, -0.1f), p.at(-0.2f, 0.0f), p.col, 0.09f * p.s);
    p.list.AddLine(p.at(0.2f, -0.1f), p.at(0.2f, 0.0f), p.col, 0.09f * p.s);
    p.box(-0.33f, -0.02f, 0.33f, 0.42f, 0.07f);
    // The keyhole is the body's colour darkened, so it reads on any face.
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(p.col);
    const ImU32 hole = ImGui::ColorConvertFloat4ToU32(ImVec4(c.x * 0.3f, c.y * 0.3f, c.z * 0.3f, c.w));
    p.list.AddCircleFilled(p.at(0, 0.15f), 0.065f * p.s, hole, 8);
    p.list.AddRectFilled(p.at(-0.03f, 0.16f), p.at(0.03f, 0.3f), hole);
}

}  // namespace

Icon icon_for_handler(std::string_view handler) {
    for (const auto& [name, icon] : kHandlers)
        if (name == handler) return icon;
    return Icon::None;
}

Icon icon_for(const engine::Button& button) {
    for (const auto* list : {&button.on_pointer_down, &button.on_click})
        for (const engine::Binding& b : *list)
            if (b.handler)
                if (Icon icon = icon_for_handler(b.handler->name); icon != Icon::None) return icon;
    return Icon::None;
}

void paint_icon(Icon icon, ImDrawList& list, float x, float y, float side, unsigned color) {
    const Pen p{list, ImVec2(x, y), side, color};
    switch (icon) {
        case Icon::None: break;
        case Icon::Fire: fire(p); break;
        case Icon::Zoom: zoom(p); break;
        case Icon::Reload: reload(p); break;
        case Icon::Jump: jump(p); break;
        case Icon::Run: run(p); break;
        case Icon::Gun: gun(p); break;
        case Icon::Pause: pause(p); break;
        case Icon::Lock: lock(p); break;
    }
}

}  // namespace display
