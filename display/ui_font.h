// The game's display face, found through fontconfig by family and style (no font path is
// written into the game), baked into Dear ImGui's atlas at the sizes the scene's texts
// scale from, with glyphs for Latin, extended Latin and Cyrillic. When no face is found
// the built-in font stands in, with a message. The browser has no fontconfig: there the
// faces are Debian's font files packed into the preloaded data, taken by the same patterns
// (kPackedFaces in ui_font.cpp).
#pragma once

#include <span>
#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace display {

// The faces asked of fontconfig in turn, as fontconfig patterns: the display face (a bold
// condensed sans from fonts-roboto-unhinted), then any bold sans the machine has.
inline constexpr const char* kDisplayFaces[] = {"Roboto Condensed:bold", "sans-serif:bold"};

// A face fontconfig found.
struct FontFace {
    std::string file;    // empty when none of the patterns matched
    std::string family;  // as fontconfig names it
};

// The first face that fontconfig matches to one of `patterns` and that has the game's
// glyphs. A pattern naming a family takes only that family (fontconfig would otherwise
// answer with whatever face it has); a generic one ("sans-serif") takes any face. In the
// browser, the packed file of the first pattern that has one.
FontFace find_face(std::span<const char* const> patterns);

// The fonts the UI draws with.
struct UiFonts {
    ImFont* panel = nullptr;     // the settings panel's
    std::vector<ImFont*> sizes;  // the game's texts, smallest first
    FontFace face;               // where they came from; an empty file for the built-in font
};

// Adds the fonts to `atlas` from the first face of `patterns` (the built-in font, with a
// warning, when there is none).
UiFonts load_ui_fonts(ImFontAtlas& atlas, std::span<const char* const> patterns = kDisplayFaces);

}  // namespace display
