#include "display/ui_font.h"

#include "engine/log/log.h"

#include <imgui.h>

#ifdef __EMSCRIPTEN__
#include <cstdio>
#include <cstring>
#else
#include <fontconfig/fontconfig.h>

#include <string_view>
#endif

namespace display {
namespace {

constexpr float kPanelPx = 26;
constexpr float kGamePx[] = {18, 36, 72, 128};  // baked sizes the scene's texts scale from
constexpr float kLargePx = 60;                  // from here on headings and titles: fewer glyphs

// Latin with its Latin-1, Extended-A and -B letters, Cyrillic with its supplement, and
// the punctuation and signs a game's texts use (dashes, quotes, ellipsis, euro, numero,
// and the frame-rate label's infinity).
constexpr ImWchar kGlyphs[] = {0x0020, 0x024F, 0x0400, 0x052F, 0x2010, 0x2027, 0x2030, 0x203A,
                               0x20AC, 0x20AC, 0x2116, 0x2116, 0x221E, 0x221E, 0};
// The large sizes hold headings and titles: Latin to Extended-A and the Russian alphabet
// keep the atlas small.
constexpr ImWchar kTitleGlyphs[] = {0x0020, 0x017F, 0x0400, 0x045F, 0};
#ifdef __EMSCRIPTEN__

// The faces in the preloaded data, by pattern: the display face from Debian's
// fonts-roboto-unhinted, and from fonts-dejavu-core the bold sans fontconfig stands in with.
// Both have the game's glyphs.
constexpr const char* kFontFolder = "/fonts/";
struct PackedFace {
    const char* pattern;
    const char* file;  // in kFontFolder
    const char* family;
};
constexpr PackedFace kPackedFaces[] = {{"Roboto Condensed:bold", "RobotoCondensed-Bold.ttf", "Roboto Condensed"},
                                       {"sans-serif:bold", "DejaVuSans-Bold.ttf", "DejaVu Sans"}};

}  // namespace

FontFace find_face(std::span<const char* const> patterns) {
    for (const char* p : patterns)
        for (const PackedFace& f : kPackedFaces) {
            if (std::strcmp(p, f.pattern) != 0) continue;
            const std::string file = std::string(kFontFolder) + f.file;
            if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
                std::fclose(in);
                return {file, f.family};
            }
        }
    return {};
}

#else

// Letters a face must have to be taken: é, ő, Ж and я.
constexpr FcChar32 kMustHave[] = {0x00E9, 0x0151, 0x0416, 0x044F};

bool generic_family(std::string_view f) { return f == "sans-serif" || f == "sans" || f == "serif" || f == "monospace"; }

bool has_family(FcPattern* font, const FcChar8* want) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(family, want) == 0) return true;
    return false;
}

bool has_glyphs(FcPattern* font) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (FcChar32 c : kMustHave)
        if (!FcCharSetHasChar(chars, c)) return false;
    return true;
}

// The face fontconfig matches to one pattern, or nothing when it is not the family asked
// for or lacks glyphs.
FontFace match(FcConfig* config, const char* text) {
    FontFace face;
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(text));
    if (!want) return face;
    FcChar8* asked = nullptr;
    FcPatternGetString(want, FC_FAMILY, 0, &asked);
    const std::string family_asked = asked ? reinterpret_cast<const char*>(asked) : "";
    FcConfigSubstitute(config, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    if (FcPattern* font = FcFontMatch(config, want, &result)) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        const bool named_right = generic_family(family_asked) || family_asked.empty() ||
                                 has_family(font, reinterpret_cast<const FcChar8*>(family_asked.c_str()));
        if (named_right && has_glyphs(font) && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
            face.file = reinterpret_cast<const char*>(file);
            face.family = reinterpret_cast<const char*>(family);
        }
        FcPatternDestroy(font);
    }
    FcPatternDestroy(want);
    return face;
}

}  // namespace

FontFace find_face(std::span<const char* const> patterns) {
    // A configuration of our own, gone once the face is found: nothing of fontconfig's
    // stays in memory for the rest of the game.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        engine::log::warn("window: fontconfig could not read its configuration");
        return {};
    }
    FontFace face;
    for (const char* p : patterns)
        if ((face = match(config, p)); !face.file.empty()) break;
    FcConfigDestroy(config);
    return face;
}

#endif

UiFonts load_ui_fonts(ImFontAtlas& atlas, std::span<const char* const> patterns) {
    UiFonts fonts;
    fonts.face = find_face(patterns);
    if (!fonts.face.file.empty()) {
        const char* file = fonts.face.file.c_str();
        ImFontConfig small;
        small.OversampleH = 2;
        fonts.panel = atlas.AddFontFromFileTTF(file, kPanelPx, &small, kGlyphs);
        for (float px : kGamePx) {
            ImFontConfig config;
            // Large glyphs are sharp without sub-pixel oversampling, which would double
            // their share of the atlas.
            config.OversampleH = px >= 36 ? 1 : 2;
            if (ImFont* f = atlas.AddFontFromFileTTF(file, px, &config, px > kLargePx ? kTitleGlyphs : kGlyphs))
                fonts.sizes.push_back(f);
        }
    }
    if (!fonts.panel || fonts.sizes.empty()) {
        std::string tried;
        for (const char* p : patterns) tried += (tried.empty() ? "" : ", ") + std::string(p);
        engine::log::warn("window: no display font found (tried {}); texts use the built-in font", tried);
        atlas.Clear();
        fonts = {};
        fonts.panel = atlas.AddFontDefault();
        fonts.sizes = {fonts.panel};
        return fonts;
    }
    atlas.Build();
    engine::log::info("window: display font {} ({}), atlas {}x{}", fonts.face.family, fonts.face.file, atlas.TexWidth,
                      atlas.TexHeight);
    return fonts;
}

}  // namespace display
