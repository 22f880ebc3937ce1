/*
 * Turns the current banner and covering ad into shapes, appended back to front: each face comes
 * before the text on it, and the full-screen backdrop comes after the banner. Sizes follow the
 * screen's height, while the placement of the panel, skip and close buttons comes from the ads
 * module's layout. The seconds left then decide between countdown, skip and close.
 */
#include "display/ad_overlay.h"

#include "game/ads/networks.h"

#include <cmath>

namespace ads = game::ads;

namespace display {
namespace {

constexpr glm::vec4 kBackdrop{0.03f, 0.04f, 0.05f, 0.94f};
constexpr glm::vec4 kCard{0.13f, 0.32f, 0.27f, 1.0f};
constexpr glm::vec4 kBannerFace{0.13f, 0.32f, 0.27f, 0.97f};
constexpr glm::vec4 kInk{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kPale{0.82f, 0.9f, 0.86f, 1.0f};
constexpr glm::vec4 kButton{0.05f, 0.07f, 0.08f, 0.9f};

// Rectangles here hold x, y, width and height, so r.z and r.w below are a width and a height, not
// a far corner.
UiShape rect(glm::vec4 r, glm::vec4 color, float rounding = 0) {
    UiShape s;
    s.rect = r;
    s.color = color;
    s.rounding = rounding;
    return s;
}

UiShape text(glm::vec4 r, std::string_view t, float px, glm::vec4 color,
             engine::TextAlign align = engine::TextAlign::MiddleCenter) {
    UiShape s;
    s.kind = UiShape::Kind::Text;
    s.rect = r;
    s.text = t;
    s.font_px = px;
    s.color = color;
    s.align = align;
    return s;
}

}  // namespace

std::string network_caption(const std::string& network) { return network + " network"; }

void AdOverlay::collect(glm::vec2 screen, std::vector<UiShape>& out) {
    const float unit = screen.y / 720.0f;  // the reference canvas is 720 high
    if (const ads::BannerDisplay b = ads::banner_display(); b.visible) {
        const float h = b.height * unit;
        const glm::vec4 r{0, b.position == ads::AdPosition::Top ? 0 : screen.y - h, screen.x, h};
        banner_name_ = network_caption("banner");
        out.push_back(rect(r, kBannerFace));
        // Centred on the banner's height: with unit 1 and a banner 100 high starting at y 620, the
        // badge runs from 654 to 686.
        const glm::vec4 badge{r.x + 16 * unit, r.y + r.w / 2 - 16 * unit, 48 * unit, 32 * unit};
        out.push_back(rect(badge, kPale, 6 * unit));
        out.push_back(text(badge, "Ad", 22 * unit, kCard));
        out.push_back(text({badge.x + badge.z + 16 * unit, r.y, r.z / 2, r.w}, "Advertisement", 34 * unit, kInk,
                           engine::TextAlign::MiddleLeft));
        out.push_back(text({r.x + r.z / 2, r.y, r.z / 2 - 24 * unit, r.w}, banner_name_, 24 * unit, kPale,
                           engine::TextAlign::MiddleRight));
    }

    const ads::Overlay& ad = ads::overlay();
    if (ad.kind == ads::OverlayKind::None) return;
    const ads::OverlayLayout l = ads::overlay_layout(screen);
    name_ = network_caption(ad.network);
    out.push_back(rect({0, 0, screen.x, screen.y}, kBackdrop));
    out.push_back(rect(l.panel, kCard, 18 * unit));
    const float mid = l.panel.y + l.panel.w / 2;
    // The three text rows hang off the panel's middle with gaps of 10 units: the title ends at mid
    // - 10, the name fills mid to mid + 50, the countdown starts at mid + 60.
    out.push_back(text({l.panel.x, mid - 120 * unit, l.panel.z, 110 * unit}, "Advertisement", 72 * unit, kInk));
    out.push_back(text({l.panel.x, mid, l.panel.z, 50 * unit}, name_, 36 * unit, kPale));
    const double left = ads::overlay_seconds_left();
    if (ad.kind == ads::OverlayKind::Video) {
        // Rounding up keeps "0 s" from showing while time remains: 4.2 seconds left reads 5, and
        // 0.3 reads 1.
        countdown_ = left > 0 ? "The video ends in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                              : "The video has ended";
        out.push_back(text({l.panel.x, mid + 60 * unit, l.panel.z, 50 * unit}, countdown_, 30 * unit, kPale));
        // Skip stays once the video has played and closes it then, so a finger on its
        // way to it as the video ends still leaves.
        if (ad.can_skip) {
            out.push_back(rect(l.skip, kButton, 10 * unit));
            out.push_back(text(l.skip, left > 0 ? "Skip" : "Close", 34 * unit, kInk));
        }
    }
    // This applies to every kind of covering ad, not just videos.
    if (left <= 0) {
        UiShape face = rect(l.close, kButton);
        face.kind = UiShape::Kind::Circle;
        out.push_back(face);
        out.push_back(text(l.close, "X", 44 * unit, kInk));
    }
    // Reached only with a covering ad's shapes appended; a banner alone returns earlier.
    ads::overlay_drawn();
}

}  // namespace display
