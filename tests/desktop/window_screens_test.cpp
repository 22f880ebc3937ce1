// The window front end end to end, under Xvfb with Mesa's software renderer: every scene
// drawn to a PNG and looked at, and a player's way from the main menu into level 1 tapped
// in the window. Skipped on machines without xvfb-run.
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "game/core/constants.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include "tests/support/game_fixture.h"

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    glm::ivec3 at(int x, int y) const {
        const auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Png read_png(const fs::path& file) {
    Png png;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &png.width, &png.height, &channels, 3);
    if (data) {
        png.rgb.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 3);
        stbi_image_free(data);
    }
    return png;
}

int distance(glm::ivec3 a, glm::ivec3 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }

// The mean colour over a rectangle given in screen pixels from the top left, as far as it
// lies on the picture (a dialogue's backdrop reaches past the screen at every shape).
glm::vec3 mean_in(const Png& png, glm::vec4 r) {
    glm::dvec3 sum(0);
    int n = 0;
    const int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(png.width, static_cast<int>(r.x + r.z));
    const int y0 = std::max(0, static_cast<int>(r.y)), y1 = std::min(png.height, static_cast<int>(r.y + r.w));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += glm::dvec3(png.at(x, y));
    return n ? glm::vec3(sum / static_cast<double>(n)) : glm::vec3(0);
}

struct WindowScreens : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
        dir = fs::temp_directory_path() / ("hunt_window_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    // Runs a command on a virtual screen; the command's exit code, or -1 with xvfb-run's
    // own status in `said` when it never ran. The code is written from inside the screen,
    // since xvfb-run can fail on its own way out (its temporary folder) after a clean run.
    int on_screen(const std::string& command, std::string* said = nullptr) {
        const fs::path out = dir / "out.txt", code = dir / "code.txt";
        fs::remove(code);
        // In sanitized builds the display libraries (D-Bus, Mesa) keep allocations to the
        // end of the process, which the leak checker would call leaks; the game's own code
        // is checked for leaks by the headless tests.
        const std::string cmd =
            "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x720x24' sh -c '\"$0\" \"$@\"; echo $? >\"" +
            code.string() + "\"' " + command + " >'" + out.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        std::string text;
        {
            std::ifstream in(out);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        int result = -1;
        if (std::ifstream in(code); !(in >> result)) {
            result = -1;
            text += "\n(xvfb-run status " + std::to_string(status) + ", the command did not run)";
        }
        if (said) *said = text;
        return result;
    }

    // Runs the game in a window on a virtual screen; its exit code, its output in `said`.
    int hunt(const std::string& args, std::string* said = nullptr, const fs::path& data = HUNT_ASSETS) {
        return on_screen("'" + std::string(HUNT_BINARY) + "' --data '" + data.string() + "' --prefs '" +
                             (dir / "prefs.sqlite").string() + "' " + args,
                         said);
    }

    fs::path script(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p;
    }

    // A screenshot of a scene after the script; fails the test when it cannot be taken.
    Png shot(const std::string& scene, const std::string& commands = "") {
        std::string args = "--scene " + scene + " --screenshot '" + (dir / (scene + ".png")).string() + "' --frames 3";
        if (!commands.empty()) args += " --script '" + script(scene + ".hunt", commands).string() + "'";
        std::string said;
        EXPECT_EQ(hunt(args, &said), 0) << said;
        // The shipped data has a file for every model: none is drawn as a marker.
        EXPECT_EQ(said.find("a marker is drawn in its place"), std::string::npos) << scene << ": " << said;
        return read_png(dir / (scene + ".png"));
    }
};

TEST_F(WindowScreens, EveryScreenIsDrawnInFullColour) {
    const std::vector<std::pair<std::string, std::string>> screens = {
        {"MainMenu", "wait 3.2\n"}, {"GunSelection", ""}, {"LevelSelection", ""}, {"GamePlay", ""}};
    for (const auto& [scene, commands] : screens) {
        if (!fs::exists(fs::path(HUNT_ASSETS) / "scenes" / (scene + ".json"))) continue;
        const Png png = shot(scene, commands);
        ASSERT_EQ(png.width, 1280) << scene;
        ASSERT_EQ(png.height, 720) << scene;
        // Not blank, not one colour: many colours, and no colour covers nearly all of it.
        std::set<int> colours;
        int same_as_corner = 0;
        for (int y = 0; y < png.height; y += 2)
            for (int x = 0; x < png.width; x += 2) {
                const glm::ivec3 c = png.at(x, y);
                colours.insert(c.x << 16 | c.y << 8 | c.z);
                if (c == png.at(0, 0)) ++same_as_corner;
            }
        EXPECT_GT(colours.size(), 50u) << scene;
        EXPECT_LT(same_as_corner, 0.9 * (png.width / 2) * (png.height / 2)) << scene;
    }
}

TEST_F(WindowScreens, ALevelStartsWithItsObjectiveOverTheWorldAndTheHudStandsOutFromTheSky) {
    // Where the HUD's timer and the objective dialogue lie, as the scene lays them out.
    glm::vec4 timer{0}, dialogue{0};
    {
        test_support::SharedState state;
        engine::Engine e(HUNT_ASSETS);
        engine::Canvas::set_screen_size({1280, 720});
        e.load_scene("GamePlay");
        e.frame(1 / 60.f);
        ASSERT_EQ(e.active_scene_name(), "GamePlay") << e.last_load_error();
        engine::SceneObject* timer_text = e.scene().find("TimerText");
        engine::SceneObject* objective = e.scene().find("ObjectiveDialogue");
        ASSERT_NE(timer_text, nullptr);
        ASSERT_NE(objective, nullptr);
        auto* panel = objective->get_component_in_children<engine::Image>();
        ASSERT_NE(panel, nullptr);
        auto to_screen = [](glm::vec4 r) { return glm::vec4(r.x, 720 - r.y - r.w, r.z, r.w); };
        timer = to_screen(timer_text->get_component<engine::Text>()->rect());
        dialogue = to_screen(panel->rect());
    }
    const Png start = shot("GamePlay");
    const Png playing = shot("GamePlay", "frames 2\ntap _GameUIController.OK\nwait 0.5\n");
    ASSERT_EQ(start.width, 1280);
    ASSERT_EQ(playing.width, 1280);

    // The timer's digits stand out from the sky just beside them.
    int strongest = 0;
    const glm::ivec3 sky = playing.at(static_cast<int>(timer.x) - 4, static_cast<int>(timer.y + timer.w / 2));
    for (int y = static_cast<int>(timer.y); y < static_cast<int>(timer.y + timer.w); ++y)
        for (int x = static_cast<int>(timer.x); x < static_cast<int>(timer.x + timer.z); ++x)
            strongest = std::max(strongest, distance(playing.at(x, y), sky));
    EXPECT_GT(strongest, 150);

    // The objective's panel covers the world at the start and is gone once it is confirmed.
    const glm::vec3 with = mean_in(start, dialogue), without = mean_in(playing, dialogue);
    EXPECT_GT(glm::length(with - without), 25.0f) << "the objective panel is not drawn at the start";
}

TEST_F(WindowScreens, APlayerTapsFromTheMainMenuIntoLevelOneInTheWindow) {
    for (const char* scene : {"MainMenu", "GunSelection", "LevelSelection", "GamePlay"})
        if (!fs::exists(fs::path(HUNT_ASSETS) / "scenes" / (std::string(scene) + ".json")))
            GTEST_SKIP() << "no " << scene << " scene yet";
    const fs::path way = fs::path(HUNT_TEST_DATA).parent_path() / "desktop" / "menus_to_level1.hunt";
    std::string said;
    EXPECT_EQ(hunt("--scene MainMenu --script '" + way.string() + "'", &said), 0) << said;
}

TEST_F(WindowScreens, TheBannerShowsOnTheMainMenuAndThePauseInterstitialCoversTheLevelUntilItsCloseIsTapped) {
    // The ads' own card colour, as the window paints it.
    const glm::vec3 card = glm::vec3(0.13f, 0.32f, 0.27f) * 255.0f;
    const Png menu = shot("MainMenu", "wait 3.2\n");
    ASSERT_EQ(menu.width, 1280);
    EXPECT_LT(glm::length(mean_in(menu, {200, 70, 800, 15}) - card), 12.0f) << "no banner across the top";
    EXPECT_GT(glm::length(mean_in(menu, {200, 100, 800, 15}) - card), 30.0f) << "the banner is taller than its place";

    const Png paused =
        shot("GamePlay", "frames 2\ntap _GameUIController.OK\nwait 1\ntap _GameUIController.GamePaused\n");
    ASSERT_EQ(paused.width, 1280);
    EXPECT_LT(glm::length(mean_in(paused, {100, 450, 1000, 150}) - card), 12.0f) << "the interstitial is not drawn";

    // Played in the window: the ad stays while drawn, a tap on its close button closes it,
    // and the next pause shows the next one.
    const fs::path way = fs::path(HUNT_TEST_DATA).parent_path() / "desktop" / "ads_in_the_window.hunt";
    std::string said;
    EXPECT_EQ(hunt("--scene GamePlay --script '" + way.string() + "'", &said), 0) << said;
}

TEST_F(WindowScreens, EveryAdOfTheShippedGameLeavesWithOneTapAsAPlayerTaps) {
    const fs::path way = fs::path(HUNT_TEST_DATA).parent_path() / "desktop" / "one_tap_leaves_each_ad.hunt";
    std::string said;
    EXPECT_EQ(hunt("--scene MainMenu --script '" + way.string() + "'", &said), 0) << said;
}

TEST_F(WindowScreens, TheBotPlaysInTheWindowClosingTheAdsAsAPlayerDoes) {
    std::string said;
    EXPECT_EQ(hunt("--scene MainMenu --autoplay --autoplay-levels 1", &said), 0) << said;
    EXPECT_NE(said.find("autoplay: 1 levels played"), std::string::npos) << said;
    EXPECT_EQ(said.find("no display found"), std::string::npos) << said;
}

TEST_F(WindowScreens, DrawingNeedsAWindow) {
    std::string said;
    EXPECT_EQ(hunt("--headless --scene GamePlay --screenshot '" + (dir / "x.png").string() + "'", &said), 2);
    EXPECT_NE(said.find("need a window"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST_F(WindowScreens, AScreenshotThatCannotBeWrittenExits1AndSaysWhere) {
    std::string said;
    EXPECT_EQ(hunt("--scene MainMenu --screenshot /proc/version", &said), 1) << said;
    EXPECT_NE(said.find("hunt: cannot write /proc/version"), std::string::npos) << said;
    EXPECT_EQ(hunt("--scene MainMenu --screenshot '" + (dir / "none" / "x.png").string() + "'", &said), 1) << said;
    EXPECT_FALSE(fs::exists(dir / "none"));
    // Past a file-size limit of 16 KB (ulimit -f), as on a full disk: no signal, no piece left.
    const fs::path limited = script("limited.sh", "ulimit -f 32\nexec \"$@\"\n");
    const fs::path shot = dir / "shot.png";
    EXPECT_EQ(on_screen("sh '" + limited.string() + "' '" + HUNT_BINARY + "' --data '" HUNT_ASSETS "' --prefs '" +
                            (dir / "limited.sqlite").string() + "' --scene MainMenu --screenshot '" + shot.string() +
                            "'",
                        &said),
              1)
        << said;
    EXPECT_NE(said.find("hunt: cannot write " + shot.string() + " (write: File too large)"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(shot.string() + ".partial"));
}

}  // namespace

namespace {

TEST_F(WindowScreens, TheMovementStickIsDrawnUnderTheThumbAndGoesBackWhenItLifts) {
    if (!fs::exists(fs::path(HUNT_ASSETS) / "scenes" / "GamePlay.json")) GTEST_SKIP() << "no GamePlay scene yet";
    const std::string start = "set _Constants.level 2\nframes 2\ntap _GameUIController.OK\nwait 0.3\n";
    // The thumb lands in the stick's middle and pushes up and to the right; the knob follows.
    const Png held = shot("GamePlay", start + "finger down 0 190 530\nfinger move 0 240 450\nwait 0.2\n");
    const Png lifted =
        shot("GamePlay", start + "finger down 0 190 530\nfinger move 0 240 450\nwait 0.2\nfinger up 0\nframes 1\n");
    ASSERT_EQ(held.width, 1280);
    ASSERT_EQ(lifted.width, 1280);
    const glm::vec4 knob{225, 435, 30, 30};    // around where the thumb is, screen pixels
    const glm::vec4 centre{175, 515, 30, 30};  // the stick's middle, where the knob rests
    // Held, the knob lies under the thumb, brighter than the grass the base lets through there.
    EXPECT_GT(glm::length(mean_in(held, knob)) - glm::length(mean_in(lifted, knob)), 30.0f);
    // Lifted, it is back in the middle.
    EXPECT_GT(glm::length(mean_in(lifted, centre)) - glm::length(mean_in(held, centre)), 30.0f);
}

TEST_F(WindowScreens, TheHeldGunKeepsOffTheFireAndZoomButtonsAtEveryScreenShape) {
    if (!fs::exists(fs::path(HUNT_ASSETS) / "scenes" / "GamePlay.json")) GTEST_SKIP() << "no GamePlay scene yet";
    const std::pair<int, int> shapes[] = {{1280, 720}, {1560, 720}, {1024, 768}};  // 16:9, 19.5:9, 4:3
    for (const auto& [w, h] : shapes) {
        // Where the two buttons lie on this screen, as the scene lays them out.
        std::vector<glm::vec4> buttons;
        {
            test_support::SharedState state;
            engine::Engine e(HUNT_ASSETS);
            engine::Canvas::set_screen_size({float(w), float(h)});
            e.load_scene("GamePlay");
            e.frame(1 / 60.f);
            ASSERT_EQ(e.active_scene_name(), "GamePlay") << e.last_load_error();
            for (const char* handler : {"FirePressed", "ZoomPressed"}) {
                const engine::Button* b = frontend::button_bound_to(e.scene(), "_PlayerUIController", handler);
                ASSERT_NE(b, nullptr) << handler;
                const glm::vec4 r = b->rect();
                const glm::vec2 p = engine::Canvas::canvas_to_screen({r.x, r.y}),
                                q = engine::Canvas::canvas_to_screen({r.x + r.z, r.y + r.w});
                const glm::vec2 lo = glm::min(p, q), hi = glm::max(p, q);
                buttons.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            }
        }
        // The pistol reached over ZOOM at 16:9, the sniper rifle's stock over it at 4:3.
        for (const char* gun : {"Pistol", "Sniper"}) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            const fs::path png_file = dir / (std::string(gun) + size + ".png");
            const std::string commands = std::string("set _Constants.constSelectedGunType ") + gun +
                                         "\nset _Constants.level 2\nframes 2\ntap _GameUIController.OK\nwait 1\n";
            std::string said;
            ASSERT_EQ(hunt("--scene GamePlay --window-size " + size + " --screenshot '" + png_file.string() +
                               "' --frames 3 --script '" + script("gun.hunt", commands).string() + "'",
                           &said),
                      0)
                << said;
            const Png png = read_png(png_file);
            ASSERT_EQ(png.width, w);
            // The buttons' round faces show the grass (greener than red), grey rocks and white
            // icons through them; the gun's wood and the hands are red over green over blue.
            // The fire button's red ring lies outside the face looked at.
            for (const glm::vec4& r : buttons) {
                int held_gun = 0;
                const glm::vec2 centre(r.x + r.z / 2, r.y + r.w / 2);
                const float face = 0.8f * std::min(r.z, r.w) / 2;
                for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
                    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x) {
                        if (glm::distance(glm::vec2(x, y), centre) > face) continue;
                        const glm::ivec3 c = png.at(x, y);
                        if (c.x > c.y + 15 && c.y > c.z + 8) ++held_gun;
                    }
                EXPECT_LT(held_gun, 20) << gun << " at " << size << " over the button at " << r.x << ", " << r.y;
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(WindowScreens, ALevelThatLosesTheFocusPausesLetsGoOfTheStickAndStaysPausedWhenItComesBack) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool on this machine";
    const fs::path desktop = fs::path(HUNT_TEST_DATA).parent_path() / "desktop";
    std::string said;
    EXPECT_EQ(on_screen("'" + (desktop / "focus_in_the_window.sh").string() + "' '" + HUNT_BINARY + "' '" +
                            HUNT_ASSETS + "' '" + (dir / "prefs.sqlite").string() + "' '" +
                            (desktop / "focus_loss_pauses.hunt").string() + "' '" + (dir / "focus.txt").string() + "'",
                        &said),
              0)
        << said << std::ifstream(dir / "focus.txt").rdbuf();
}

// The shipped deer and poacher, skinned, close up in the window: standing in their idle
// clips, and lying on the ground at the end of their death clips.
TEST_F(WindowScreens, ASkinnedDeerAndPoacherStandInTheirIdleClipsAndLieDownInTheirDeathClips) {
    // The game's data with scenes of its own: the two side on, four metres in front of the
    // camera, or out of sight behind it.
    const fs::path data = dir / "data";
    fs::create_directories(data / "scenes");
    for (const auto& e : fs::directory_iterator(HUNT_ASSETS))
        if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), data / e.path().filename());
    auto scene = [&](const std::string& name, const std::string& deer_clip, const std::string& poacher_clip,
                     bool there) {
        auto animal = [&](const char* id, const char* mesh, const char* at, const char* turn, const char* size,
                          const std::string& clip) {
            return std::string(R"({"id": ")") + id + R"(", "name": ")" + id + R"(", "position": )" +
                   (there ? at : "[0, 0, -40]") + R"(, "rotation": [0, )" + turn +
                   R"(, 0], "components": [{"type": "Model", "fields": {"mesh": ")" + mesh +
                   R"(", "color": [0.62, 0.42, 0.25, 1], "size": )" + size +
                   R"(}}, {"type": "Animation", "fields": {"clips": [")" + clip + R"("], "clip": ")" + clip +
                   R"(", "play_automatically": true}}]})";
        };
        std::ofstream(data / "scenes" / (name + ".json"))
            << R"({"objects": [
  {"id": "ground", "name": "Ground", "position": [-50, -0.01, -50], "components": [{"type": "TerrainCollider", "fields": {"size": [100, 0.01, 100], "resolution": 9, "seed": 7}}]},
  {"id": "camera", "name": "Main Camera", "position": [0, 1.0, -4], "components": [{"type": "Camera", "fields": {"fov": 60}}]},
)" << animal("deer", "deer", "[-1.1, 0, 0]", "90", "[0.5, 1.6, 1.5]", deer_clip)
            << ",\n"
            << animal("poacher", "poacher", "[1.1, 0, 0]", "-90", "[0.6, 1.8, 0.5]", poacher_clip) << "]}";
    };
    scene("Empty", "deer_idle", "idle", false);
    scene("Standing", "deer_idle", "idle", true);
    scene("Dead", "deer_death", "death", true);
    std::vector<Png> shots;
    for (const auto& [name, frames] : {std::pair{"Empty", 2}, std::pair{"Standing", 2}, std::pair{"Dead", 150}}) {
        const fs::path png = dir / (std::string(name) + ".png");
        std::string said;
        ASSERT_EQ(hunt("--scene " + std::string(name) + " --screenshot '" + png.string() + "' --frames " +
                           std::to_string(frames),
                       &said, data),
                  0)
            << said;
        shots.push_back(read_png(png));
        ASSERT_EQ(shots.back().width, 1280);
    }
    // The highest row of a half of the screen that differs from the empty scene's.
    auto top = [&](const Png& png, int x0, int x1) {
        for (int y = 0; y < png.height; ++y)
            for (int x = x0; x < x1; ++x)
                if (distance(png.at(x, y), shots[0].at(x, y)) > 60) return y;
        return png.height;
    };
    for (const auto& [x0, x1, who] : {std::tuple{0, 640, "deer"}, std::tuple{640, 1280, "poacher"}}) {
        SCOPED_TRACE(who);
        const int standing = top(shots[1], x0, x1), dead = top(shots[2], x0, x1);
        EXPECT_LT(standing, 300) << "it stands, its head well above the horizon";
        EXPECT_LT(dead, shots[2].height) << "it is still there";
        EXPECT_GT(dead - standing, 120) << "it lies on the ground";
    }
}

}  // namespace
