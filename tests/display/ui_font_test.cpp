#include "display/ui_font.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>

namespace {

// The display face is what the game's packages install (scripts/packages.txt): fontconfig
// finds it by name, and it carries the letters of the game's languages.
TEST(UiFont, DisplayFaceIsFoundByNameWithLatinAndCyrillicGlyphs) {
    const display::FontFace face = display::find_face(display::kDisplayFaces);
    ASSERT_FALSE(face.file.empty()) << "fontconfig found none of the faces (is fonts-roboto-unhinted installed?)";
    EXPECT_EQ(face.family, "Roboto Condensed");
    EXPECT_TRUE(std::filesystem::exists(face.file)) << face.file;

    ImFontAtlas atlas;
    const display::UiFonts fonts = display::load_ui_fonts(atlas);
    ASSERT_TRUE(atlas.Build());
    ASSERT_NE(fonts.panel, nullptr);
    ASSERT_EQ(fonts.sizes.size(), 4u);
    for (std::size_t i = 1; i < fonts.sizes.size(); ++i)
        EXPECT_LT(fonts.sizes[i - 1]->FontSize, fonts.sizes[i]->FontSize) << "smallest first";
    // é, ő (extended Latin), Ж and я at every size, the titles' too; ș (Romanian) below it.
    for (const ImFont* f : fonts.sizes)
        for (ImWchar c : {0x00E9, 0x0151, 0x0416, 0x044F})
            EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << "size " << f->FontSize << " lacks U+" << std::hex << c;
    EXPECT_NE(fonts.sizes[1]->FindGlyphNoFallback(0x0219), nullptr);
    // The atlas stays within what a phone's GPU takes without thinking.
    EXPECT_LE(atlas.TexWidth * atlas.TexHeight, 2048 * 2048);
}

// A family fontconfig does not have is not taken for whatever face it would answer with;
// with nothing found the built-in font draws the texts.
TEST(UiFont, MissingFaceFallsBackToTheBuiltInFont) {
    engine::log::set_terminal(false);
    constexpr const char* kNone[] = {"No Such Face Hunt:bold"};
    EXPECT_TRUE(display::find_face(kNone).file.empty());
    constexpr const char* kThenAny[] = {"No Such Face Hunt:bold", "sans-serif:bold"};
    EXPECT_FALSE(display::find_face(kThenAny).file.empty()) << "a generic family takes any face with the glyphs";

    ImFontAtlas atlas;
    const display::UiFonts fonts = display::load_ui_fonts(atlas, kNone);
    ASSERT_NE(fonts.panel, nullptr);
    EXPECT_TRUE(fonts.face.file.empty());
    ASSERT_EQ(fonts.sizes.size(), 1u);
    EXPECT_EQ(fonts.sizes[0], fonts.panel);
    EXPECT_TRUE(atlas.Build());
}

}  // namespace
