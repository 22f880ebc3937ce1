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

// Runs the icon generator into a temporary file, loads that drawing and the shipped icon as RGBA,
// and compares them byte by byte before checking the transparency of a corner and the centre.
struct Image {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

Image load(const fs::path& file) {
    Image image;
    int channels = 0;
    // The last argument forces four channels, so a pixel is four bytes whatever the file holds. On
    // failure the pointer stays null, which the test asserts against.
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
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    int differing = 0;
    // A difference of 1 in a channel is allowed; 2 or more counts. The loop relies on both sizes
    // having matched above.
    for (int i = 0; i < a.width * a.height * 4; ++i)
        if (std::abs(a.pixels.get()[i] - b.pixels.get()[i]) > 1) ++differing;
    EXPECT_EQ(differing, 0) << "assets/icons/hunt.png is not the generator's drawing: redraw it with make_icon";
    EXPECT_EQ(a.pixels.get()[3], 0) << "the top-left corner is not clear";
    EXPECT_EQ(a.pixels.get()[(128 * 256 + 128) * 4 + 3], 255) << "the middle is not drawn";
    fs::remove(drawn);
}

}  // namespace
