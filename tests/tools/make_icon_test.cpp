// The icon that ships is the one the icon's generator draws, and it is an icon: square,
// with clear corners and a drawn middle.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The pointer carries `stbi_image_free` as its deleter because stb allocates the pixels. A default
// Image holds null, and so does one whose file could not be read.
struct Image {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

// The 4 asks stb for RGBA whatever the file stores, so pixel (x, y) starts at (y * width + x) * 4
// and its alpha is 3 further on. Callers assert `pixels` before they index it.
Image load(const fs::path& file) {
    Image image;
    int channels = 0;
    image.pixels.reset(stbi_load(file.c_str(), &image.width, &image.height, &channels, 4));
    return image;
}

TEST(Icon, TheShippedIconIsTheGeneratorsDrawingWithClearCorners) {
    const fs::path shipped = fs::path(HUNT_ASSETS) / "icons" / "hunt.png";
    const fs::path drawn = fs::path(::testing::TempDir()) / "hunt_icon_test.png";
    ASSERT_EQ(std::system(("'" + std::string(HUNT_MAKE_ICON) + "' '" + drawn.string() + "'").c_str()), 0);
    const Image a = load(shipped), b = load(drawn);
    ASSERT_TRUE(a.pixels) << shipped << " cannot be read";
    ASSERT_TRUE(b.pixels);
    ASSERT_EQ(a.width, 256);
    ASSERT_EQ(a.height, 256);
    // Both sizes must agree before the loop, which indexes `b` by the dimensions of `a`; a smaller
    // drawing would be read past its end.
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    int differing = 0;
    for (int i = 0; i < a.width * a.height * 4; ++i)
        if (std::abs(a.pixels.get()[i] - b.pixels.get()[i]) > 1) ++differing;
    EXPECT_EQ(differing, 0) << "assets/icons/hunt.png is not the generator's drawing: redraw it with make_icon";
    EXPECT_EQ(a.pixels.get()[3], 0) << "the top-left corner is not clear";
    // Alpha of pixel (128, 128): (128 * 256 + 128) * 4 + 3 = 131587.
    EXPECT_EQ(a.pixels.get()[(128 * 256 + 128) * 4 + 3], 255) << "the middle is not drawn";
    fs::remove(drawn);
}

// The web build's manifest asks for other sizes: the same drawing at each, and no image
// for a size out of range.
TEST(Icon, TheGeneratorDrawsAtTheSizeAskedAndRefusesOthers) {
    const fs::path drawn = fs::path(::testing::TempDir()) / "hunt_icon_sized_test.png";
    const auto draw = [&](const std::string& size) {
        // Without this, the image drawn at 512 would still be there when a refused size is checked
        // for leaving no file.
        fs::remove(drawn);
        // `size` goes to the shell unquoted, so the case `''` reaches the generator as an empty
        // argument instead of no argument, which would mean the default size.
        return std::system(("'" + std::string(HUNT_MAKE_ICON) + "' '" + drawn.string() + "' " + size).c_str());
    };
    for (const int side : {192, 512}) {
        ASSERT_EQ(draw(std::to_string(side)), 0) << side;
        const Image b = load(drawn);
        ASSERT_TRUE(b.pixels);
        EXPECT_EQ(b.width, side);
        EXPECT_EQ(b.height, side);
        EXPECT_EQ(b.pixels.get()[3], 0) << side << ": the top-left corner is not clear";
        EXPECT_EQ(b.pixels.get()[((side / 2) * side + side / 2) * 4 + 3], 255) << side << ": the middle is not drawn";
    }
    for (const char* bad : {"8", "5000", "12x", "''"}) {
        EXPECT_NE(draw(bad), 0) << bad;
        EXPECT_FALSE(fs::exists(drawn)) << bad;
    }
    fs::remove(drawn);
}

}  // namespace
