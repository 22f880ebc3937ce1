#include "display/ui_painter.h"

#include "display/ui_palette.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/gui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace display {
namespace {

constexpr float kPressedShade = 0.7f;  // a pressed button's image darkens to this
constexpr float kDisabledAlpha = 0.5f;
constexpr float kPanelRound = 22;    // canvas units: the corners of panels and bars
constexpr float kButtonRound = 16;   // canvas units: the corners of buttons
constexpr float kShadow = 10;        // canvas units: how far a soft shadow spreads
constexpr float kFaceAlpha = 0.85f;  // images at least this opaque are panels and cast a shadow

UiShape::Kind sprite_kind(const std::string& sprite) {
    if (sprite == "circle" || sprite == "round" || sprite == "knob" || sprite == "joystick")
        return UiShape::Kind::Circle;
    if (sprite == "scope") return UiShape::Kind::Scope;
    if (sprite == "crosshair") return UiShape::Kind::Crosshair;
    if (sprite == "lock") return UiShape::Kind::Glyph;
    return UiShape::Kind::Rect;  // plain rectangles, "locked" covers, and sprites this front end has no art for
}

void add(std::vector<UiShape>& out, UiShape s) {
    if (s.color.w <= 0 && s.kind != UiShape::Kind::Scope) return;
    out.push_back(std::move(s));
}

// The square of `side` pixels around a point.
glm::vec4 square(glm::vec2 c, float side) { return {c.x - side * 0.5f, c.y - side * 0.5f, side, side}; }

// What a widget's captions (its Text children) become.
enum class Captions {
    AsTheyAre,
    UnderIcon,  // small, at the foot of the button, below its icon
    Hidden,     // the icon says it all (the pause button's bars)
};

struct Walk {
    const engine::Button* chosen = nullptr;
    float scale = 1;
    glm::vec2 screen{0};
};

// Pixels of dark outline round a text straight over the world, where clouds and sky
// behind it would swallow light letters.
float outline_px(float font_px) { return std::clamp(font_px * 0.06f, 1.0f, 2.5f); }

// True when a panel or a button's face already collected lies under the middle of `r`
// (a veil over the whole screen is no panel).
bool on_panel(const std::vector<UiShape>& out, const glm::vec4& r, glm::vec2 screen) {
    const glm::vec2 c(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
    for (const UiShape& s : out)
        if (s.kind == UiShape::Kind::Rect && s.color.w >= 0.5f &&
            !(s.rect.z >= screen.x * 0.98f && s.rect.w >= screen.y * 0.98f) && c.x >= s.rect.x &&
            c.x <= s.rect.x + s.rect.z && c.y >= s.rect.y && c.y <= s.rect.y + s.rect.w)
            return true;
    return false;
}

constexpr float kScopeShare = 0.46f;  // a scope's clear circle's radius, of the screen's shorter side

// A rectangle of the canvas that fills the screen: a veil, not a panel.
bool fills_screen(const glm::vec4& r, glm::vec2 screen) { return r.z >= screen.x * 0.98f && r.w >= screen.y * 0.98f; }

// An image's shapes: a scope, an icon, a lock cover, or a rectangle styled as a button
// face or a panel.
void collect_image(const engine::Image& image, const engine::Button* button, const Walk& w, std::vector<UiShape>& out) {
    UiShape s;
    s.kind = sprite_kind(image.sprite);
    s.rect = screen_rect(image);
    s.color = image.color;
    if (button && button->is_enabled()) {
        if (!button->interactable) s.color.w *= kDisabledAlpha;
        if (button->pressed()) s.color = glm::vec4(glm::vec3(s.color) * kPressedShade, s.color.w);
        if (button == w.chosen) s.color = glm::vec4(glm::vec3(palette::kAccentLight), s.color.w);
    }
    switch (s.kind) {
        case UiShape::Kind::Scope: {
            // An overlay larger than the screen keeps its clear circle on screen.
            const glm::vec2 lo = glm::max(glm::vec2(s.rect.x, s.rect.y), glm::vec2(0));
            const glm::vec2 hi = glm::min(glm::vec2(s.rect.x + s.rect.z, s.rect.y + s.rect.w), w.screen);
            s.rect = {lo.x, lo.y, std::max(hi.x - lo.x, 0.0f), std::max(hi.y - lo.y, 0.0f)};
            break;
        }
        case UiShape::Kind::Glyph:
            s.icon = Icon::Lock;
            s.rect = square({s.rect.x + s.rect.z * 0.5f, s.rect.y + s.rect.w * 0.5f}, std::min(s.rect.z, s.rect.w));
            break;
        case UiShape::Kind::Rect: {
            s.rect.z *= std::clamp(image.fill_amount, 0.0f, 1.0f);
            if (fills_screen(s.rect, w.screen)) break;
            const bool face = button && button->is_enabled();
            s.rounding = std::min((face ? kButtonRound : kPanelRound) * w.scale, s.rect.w * 0.5f);
            if (face || s.color.w >= kFaceAlpha) s.shadow = kShadow * w.scale * (face ? 0.6f : 1.0f);
            s.gloss = face;
            if (image.sprite == "locked") {
                // A cover over something locked: a padlock in its upper part.
                add(out, s);
                UiShape padlock;
                padlock.kind = UiShape::Kind::Glyph;
                padlock.icon = Icon::Lock;
                padlock.color = palette::kAccent;
                // In its top right corner, clear of the caption in the middle.
                const float side = std::min(s.rect.z, s.rect.w) * 0.3f;
                padlock.rect = square({s.rect.x + s.rect.z - side * 0.75f, s.rect.y + side * 0.75f}, side);
                add(out, padlock);
                return;
            }
            break;
        }
        default: break;
    }
    add(out, s);
}

// A button with no image: a round control with its icon over the world, else a raised
// rounded face.
void collect_button(const engine::Button& b, Icon icon, const Walk& w, std::vector<UiShape>& out) {
    const glm::vec4 r = screen_rect(b);
    const float alpha = b.interactable ? 1.0f : kDisabledAlpha;
    UiShape face;
    face.rect = r;
    if (icon != Icon::None) {
        face.kind = UiShape::Kind::Circle;
        face.rect = square({r.x + r.z * 0.5f, r.y + r.w * 0.5f}, std::min(r.z, r.w));
        face.color = b.pressed() ? palette::kControlPressed : palette::kControl;
        face.color.w *= alpha;
        add(out, face);
        UiShape ring = face;
        ring.kind = UiShape::Kind::Ring;
        ring.rounding = std::max(2.0f, 3 * w.scale);
        ring.color = icon == Icon::Fire ? palette::kDanger : palette::kInkDim;
        if (b.pressed()) ring.color = palette::kAccent;
        ring.color.w *= alpha;
        add(out, ring);
        return;
    }
    face.color = b.pressed() ? palette::kControlPressed : palette::kButton;
    if (&b == w.chosen) face.color = palette::kAccent;
    face.color.w *= alpha;
    face.rounding = std::min(kButtonRound * w.scale, r.w * 0.5f);
    face.shadow = kShadow * w.scale * 0.6f;
    face.gloss = true;
    add(out, face);
}

// The icon of a button over its face, above its caption when it has one.
void collect_icon(const engine::Button& b, Icon icon, bool with_caption, std::vector<UiShape>& out) {
    const glm::vec4 r = screen_rect(b);
    const float side = std::min(r.z, r.w);
    UiShape g;
    g.kind = UiShape::Kind::Glyph;
    g.icon = icon;
    g.color = palette::kInk;
    if (!b.interactable) g.color.w *= kDisabledAlpha;
    const glm::vec2 c{r.x + r.z * 0.5f, r.y + r.w * (with_caption ? 0.42f : 0.5f)};
    g.rect = square(c, side * (with_caption ? 0.48f : 0.6f));
    add(out, g);
}

void collect_object(const engine::SceneObject& o, const Walk& w, Captions captions, std::vector<UiShape>& out) {
    if (!o.active_in_hierarchy()) return;
    // Most of a level's objects are the world's: one look at their components passes them by.
    bool widget = false;
    for (const auto& c : o.components())
        if (dynamic_cast<const engine::Widget*>(c.get())) {
            widget = true;
            break;
        }
    if (!widget) {
        for (const engine::SceneObject* k : o.children()) collect_object(*k, w, Captions::AsTheyAre, out);
        return;
    }
    const auto* button = o.get_component<engine::Button>();
    const bool has_image = o.get_component<engine::Image>() != nullptr;
    Icon icon = button && button->is_enabled() ? icon_for(*button) : Icon::None;
    for (const auto& c : o.components()) {
        if (c->is_destroyed() || !c->is_enabled()) continue;
        if (const auto* image = dynamic_cast<const engine::Image*>(c.get())) {
            collect_image(*image, button, w, out);
        } else if (const auto* b = dynamic_cast<const engine::Button*>(c.get())) {
            if (!has_image) collect_button(*b, icon, w, out);  // else the image is its face
        } else if (const auto* slider = dynamic_cast<const engine::Slider*>(c.get())) {
            const glm::vec4 r = screen_rect(*slider);
            UiShape track;
            track.rect = r;
            track.color = palette::kTrack;
            track.rounding = r.w * 0.5f;
            add(out, track);
            const float span = slider->max_value - slider->min_value;
            const float t = span != 0 ? std::clamp((slider->value - slider->min_value) / span, 0.0f, 1.0f) : 0.0f;
            UiShape fill = track;
            fill.rect.z = r.z * t;
            fill.color = palette::kHealth;
            if (fill.rect.z > 0) add(out, fill);
            if (slider->interactable) {
                const float d =
                    std::min(r.w * 1.5f, std::max(r.w, 36 * w.scale));  // a thumb-sized knob on thin and thick tracks
                UiShape knob;
                knob.kind = UiShape::Kind::Circle;
                knob.rect = {r.x + r.z * t - d * 0.5f, r.y + r.w * 0.5f - d * 0.5f, d, d};
                knob.color = palette::kInk;
                knob.shadow = 4 * w.scale;
                add(out, knob);
            }
        } else if (const auto* text = dynamic_cast<const engine::Text*>(c.get())) {
            if (text->text.empty() || captions == Captions::Hidden) continue;
            UiShape s;
            s.kind = UiShape::Kind::Text;
            s.rect = screen_rect(*text);
            s.color = text->color;
            s.text = text->text;
            s.font_px = static_cast<float>(text->font_size) * w.scale;
            s.align = text->alignment;
            s.wrap = true;
            if (captions == Captions::AsTheyAre && !on_panel(out, s.rect, w.screen)) s.shadow = outline_px(s.font_px);
            if (captions == Captions::UnderIcon) {
                // The foot of the button, inside its round face.
                const float side = std::min(s.rect.z, s.rect.w);
                s.font_px = std::min(s.font_px, side * 0.16f);
                s.rect = {s.rect.x, s.rect.y + s.rect.w * 0.68f, s.rect.z, s.rect.w * 0.2f};
                s.align = engine::TextAlign::MiddleCenter;
                s.wrap = false;
            }
            add(out, s);
        }
        // Touch areas are invisible: the player drags anywhere on them.
    }
    if (icon != Icon::None) {
        // The pause button's caption is its icon; the others keep theirs below it.
        const bool captioned = icon != Icon::Pause;
        collect_icon(*button, icon, captioned, out);
        for (const engine::SceneObject* k : o.children())
            collect_object(*k, w, captioned ? Captions::UnderIcon : Captions::Hidden, out);
        return;
    }
    for (const engine::SceneObject* k : o.children()) collect_object(*k, w, Captions::AsTheyAre, out);
}

ImU32 to_imgui(glm::vec4 c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, std::clamp(c.w, 0.0f, 1.0f)));
}

// Where in [0, 1] of the free space a line or block goes for an alignment.
glm::vec2 alignment_share(engine::TextAlign a) {
    // The members run upper, middle, lower; each left, centre, right.
    const int i = static_cast<int>(a);
    return {(i % 3) * 0.5f, (i / 3) * 0.5f};
}

void paint_text(const UiShape& s, ImDrawList& list, ImFont* font) {
    const float px = s.font_px > 0 ? s.font_px : font->FontSize;
    const float scale = px / font->FontSize;
    const float wrap = s.wrap && s.rect.z > 0 ? s.rect.z : 0;
    // Lines after wrapping, each aligned on its own.
    struct Line {
        const char* begin;
        const char* end;
        float width;
    };
    Line lines[64];
    int count = 0;
    const char* p = s.text.data();
    const char* end = p + s.text.size();
    while (p < end && count < 64) {
        const char* nl = std::find(p, end, '\n');
        const char* stop = nl;
        if (wrap > 0) {
            const char* w = font->CalcWordWrapPositionA(scale, p, nl, wrap);
            if (w > p && w < nl) stop = w;
        }
        const char* trimmed = stop;
        while (trimmed > p && trimmed[-1] == ' ') --trimmed;
        lines[count++] = {p, trimmed, font->CalcTextSizeA(px, FLT_MAX, 0, p, trimmed).x};
        p = stop;
        if (p < end && *p == '\n') ++p;
        while (p < end && *p == ' ' && stop != nl) ++p;
    }
    const float line_h = px * 1.1f;
    const glm::vec2 share = alignment_share(s.align);
    const float block_h = line_h * count;
    float y = s.rect.y + (s.rect.w - block_h) * share.y;
    const ImU32 col = to_imgui(s.color);
    // The outline: the text in a contrasting shade (dark round light letters), a little off
    // to each corner, under the text itself.
    const float light = 0.3f * s.color.x + 0.6f * s.color.y + 0.1f * s.color.z;
    const ImU32 dark = to_imgui({glm::vec3(light < 0.5f ? 1.0f : 0.0f), 0.7f * std::clamp(s.color.w, 0.0f, 1.0f)});
    const float o = s.shadow;
    for (int i = 0; i < count; ++i, y += line_h) {
        const float x = s.rect.x + (s.rect.z - lines[i].width) * share.x;
        if (o > 0)
            for (const ImVec2 d : {ImVec2(-o, -o), ImVec2(o, -o), ImVec2(-o, o), ImVec2(o, o)})
                list.AddText(font, px, ImVec2(std::round(x + d.x), std::round(y + d.y)), dark, lines[i].begin,
                             lines[i].end);
        list.AddText(font, px, ImVec2(std::round(x), std::round(y)), col, lines[i].begin, lines[i].end);
    }
}

void paint_scope(const UiShape& s, ImDrawList& list) {
    const ImU32 black = IM_COL32(0, 0, 0, 255);
    const ImVec2 c(s.rect.x + s.rect.z * 0.5f, s.rect.y + s.rect.w * 0.5f);
    const float r = s.rounding > 0 ? s.rounding : std::min(s.rect.z, s.rect.w) * kScopeShare;
    // Bars beside the circle's square, then a thick ring that covers the square's corners.
    list.AddRectFilled(ImVec2(s.rect.x, s.rect.y), ImVec2(c.x - r, s.rect.y + s.rect.w), black);
    list.AddRectFilled(ImVec2(c.x + r, s.rect.y), ImVec2(s.rect.x + s.rect.z, s.rect.y + s.rect.w), black);
    list.AddRectFilled(ImVec2(c.x - r, s.rect.y), ImVec2(c.x + r, c.y - r), black);
    list.AddRectFilled(ImVec2(c.x - r, c.y + r), ImVec2(c.x + r, s.rect.y + s.rect.w), black);
    const float ring = r * 0.45f;
    list.AddCircle(c, r + ring * 0.5f, black, 96, ring);
    const ImU32 line = IM_COL32(0, 0, 0, 230);
    list.AddLine(ImVec2(c.x - r, c.y), ImVec2(c.x + r, c.y), line, 1.5f);
    list.AddLine(ImVec2(c.x, c.y - r), ImVec2(c.x, c.y + r), line, 1.5f);
    list.AddRectFilled(ImVec2(c.x - r, c.y - 2), ImVec2(c.x - r * 0.35f, c.y + 2), line);
    list.AddRectFilled(ImVec2(c.x + r * 0.35f, c.y - 2), ImVec2(c.x + r, c.y + 2), line);
    list.AddRectFilled(ImVec2(c.x - 2, c.y + r * 0.35f), ImVec2(c.x + 2, c.y + r), line);
}

// Segments for a circle of `radius` pixels: enough to look round, few for small marks;
// the software renderer pays for every vertex.
int circle_segments(float radius) { return static_cast<int>(std::clamp(radius * 0.4f, 8.0f, 32.0f)); }

// A soft shadow: layers growing outwards and fading, a little below the shape.
void paint_shadow(const UiShape& s, ImDrawList& list) {
    constexpr int kLayers = 2;
    const float drop = s.shadow * 0.4f;
    const float alpha = palette::kShadow.w * std::clamp(s.color.w, 0.0f, 1.0f);
    for (int i = kLayers; i >= 1; --i) {
        const float grow = s.shadow * static_cast<float>(i) / kLayers;
        // The outer layers fainter; where they overlap near the shape they add up.
        const ImU32 col = to_imgui({0, 0, 0, alpha * 0.5f / static_cast<float>(i)});
        const ImVec2 a(s.rect.x - grow, s.rect.y - grow + drop);
        const ImVec2 b(s.rect.x + s.rect.z + grow, s.rect.y + s.rect.w + grow + drop);
        if (s.kind == UiShape::Kind::Circle)
            list.AddCircleFilled(ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), (b.x - a.x) * 0.5f, col,
                                 circle_segments((b.x - a.x) * 0.5f));
        else list.AddRectFilled(a, b, col, s.rounding + grow);
    }
}

}  // namespace

glm::vec4 screen_rect(const engine::Widget& w) {
    const glm::vec4 r = w.rect();
    const float k = engine::Canvas::scale();
    const float screen_h = engine::Canvas::screen_size().y;
    return {r.x * k, screen_h - (r.y + r.w) * k, r.z * k, r.w * k};
}

// A scope's clear circle keeps clear of the controls on screen: on a narrow screen (4:3)
// they come in closer to the middle than the screen's height.
void fit_scopes(const engine::Scene& scene, std::vector<UiShape>& out, std::size_t first, float scale) {
    for (std::size_t i = first; i < out.size(); ++i) {
        UiShape& s = out[i];
        if (s.kind != UiShape::Kind::Scope) continue;
        const glm::vec2 c(s.rect.x + s.rect.z * 0.5f, s.rect.y + s.rect.w * 0.5f);
        float r = std::min(s.rect.z, s.rect.w) * kScopeShare;
        for (const auto& o : scene.objects()) {
            if (!o->active_in_hierarchy()) continue;
            const engine::Widget* control = o->get_component<engine::Button>();
            if (!control) control = o->get_component<engine::Slider>();
            if (!control || !control->is_enabled()) continue;
            const glm::vec4 q = screen_rect(*control);
            const glm::vec2 nearest = glm::clamp(c, glm::vec2(q.x, q.y), glm::vec2(q.x + q.z, q.y + q.w));
            // The scope's black ring is a part of the circle's edge: a control may lie on it.
            r = std::min(r, glm::distance(c, nearest) - 8 * scale);
        }
        s.rounding = std::max(r, std::min(s.rect.z, s.rect.w) * 0.2f);
    }
}

void collect_widgets(const engine::Scene& scene, std::vector<UiShape>& out, const engine::Button* chosen) {
    const Walk w{chosen, engine::Canvas::scale(), engine::Canvas::screen_size()};
    const std::size_t first = out.size();
    for (const engine::SceneObject* root : scene.roots()) collect_object(*root, w, Captions::AsTheyAre, out);
    fit_scopes(scene, out, first, w.scale);
}

void collect_labels(const engine::Gui& gui, std::vector<UiShape>& out) {
    for (const auto& label : gui.labels()) {
        if (label.text.empty()) continue;
        UiShape s;
        s.kind = UiShape::Kind::Text;
        s.rect = label.rect;
        s.color = label.color;
        s.text = label.text;
        s.font_px = static_cast<float>(label.font_size);
        s.align = engine::TextAlign::UpperLeft;
        s.shadow = outline_px(s.font_px);
        add(out, s);
    }
}

ImFont* font_for(const std::vector<ImFont*>& fonts, float px) {
    for (ImFont* f : fonts)
        if (f->FontSize >= px * 0.9f) return f;
    return fonts.back();
}

void paint(const std::vector<UiShape>& shapes, ImDrawList& list, const std::vector<ImFont*>& fonts) {
    for (const UiShape& s : shapes) {
        const ImVec2 a(s.rect.x, s.rect.y);
        const ImVec2 b(s.rect.x + s.rect.z, s.rect.y + s.rect.w);
        const ImVec2 mid((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        const ImU32 col = to_imgui(s.color);
        if (s.shadow > 0 && s.kind != UiShape::Kind::Text) paint_shadow(s, list);
        switch (s.kind) {
            case UiShape::Kind::Rect:
                list.AddRectFilled(a, b, col, s.rounding);
                if (s.gloss) {
                    // The upper half a little lighter, as light falls on a raised face.
                    const glm::vec4 light{1, 1, 1, 0.09f * std::clamp(s.color.w, 0.0f, 1.0f)};
                    list.AddRectFilled(a, ImVec2(b.x, mid.y), to_imgui(light), s.rounding, ImDrawFlags_RoundCornersTop);
                }
                break;
            case UiShape::Kind::Circle:
                // As many segments as the radius needs (a compass mark takes few, a button more).
                list.AddCircleFilled(mid, std::min(s.rect.z, s.rect.w) * 0.5f, col,
                                     circle_segments(std::min(s.rect.z, s.rect.w) * 0.5f));
                break;
            case UiShape::Kind::Ring:
                list.AddCircle(mid, std::min(s.rect.z, s.rect.w) * 0.5f - s.rounding * 0.5f, col,
                               circle_segments(std::min(s.rect.z, s.rect.w) * 0.5f), s.rounding);
                break;
            case UiShape::Kind::Glyph: paint_icon(s.icon, list, mid.x, mid.y, std::min(s.rect.z, s.rect.w), col); break;
            case UiShape::Kind::Text: paint_text(s, list, font_for(fonts, s.font_px)); break;
            case UiShape::Kind::Scope: paint_scope(s, list); break;
            case UiShape::Kind::Crosshair: {
                const float g = std::min(s.rect.z, s.rect.w) * 0.15f, l = g * 2.2f;
                list.AddLine(ImVec2(mid.x - l, mid.y), ImVec2(mid.x - g, mid.y), col, 2);
                list.AddLine(ImVec2(mid.x + g, mid.y), ImVec2(mid.x + l, mid.y), col, 2);
                list.AddLine(ImVec2(mid.x, mid.y - l), ImVec2(mid.x, mid.y - g), col, 2);
                list.AddLine(ImVec2(mid.x, mid.y + g), ImVec2(mid.x, mid.y + l), col, 2);
                break;
            }
            case UiShape::Kind::HitMarker: {
                const float g = s.rect.z * 0.18f, l = s.rect.z * 0.5f;
                for (int dx : {-1, 1})
                    for (int dy : {-1, 1})
                        list.AddLine(ImVec2(mid.x + dx * g, mid.y + dy * g), ImVec2(mid.x + dx * l, mid.y + dy * l),
                                     col, 3);
                break;
            }
            case UiShape::Kind::Arrow: {
                const bool left = s.angle < 0;
                const ImVec2 tip(left ? a.x : b.x, mid.y);
                const float back = left ? b.x : a.x;
                list.AddTriangleFilled(tip, ImVec2(back, left ? b.y : a.y), ImVec2(back, left ? a.y : b.y), col);
                break;
            }
            case UiShape::Kind::Cue: {
                // A wedge on a ring around the crosshair, pointing outwards: it stays clear of
                // the HUD's texts and buttons near the edges at every screen shape.
                const float rx = std::min(s.rect.z, s.rect.w) * 0.22f, ry = rx;
                const glm::vec2 dir(std::sin(s.angle), -std::cos(s.angle));
                const glm::vec2 side(-dir.y, dir.x);
                const glm::vec2 tip = glm::vec2(mid.x, mid.y) + dir * glm::vec2(rx, ry);
                const float len = std::min(s.rect.z, s.rect.w) * 0.09f;
                const glm::vec2 base = tip - dir * len;
                const glm::vec2 l = base + side * len * 0.7f, r = base - side * len * 0.7f;
                list.AddTriangleFilled(ImVec2(tip.x, tip.y), ImVec2(l.x, l.y), ImVec2(r.x, r.y), col);
                break;
            }
        }
    }
}

}  // namespace display
