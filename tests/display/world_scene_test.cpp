/*
 * Checks how a loaded scene turns into what is drawn: the camera's view, culling against it, and
 * the lists of instances, posed animals, effect marks and debug lines. The scene tests build a
 * WorldScene from JSON text, which loads it into a fresh engine and runs one frame, then call the
 * function under test and read the view or list it gives back. Effects and debug shapes sit in
 * stores shared by the whole process, so the tests that use them empty them before and after. The
 * last test needs no engine and works on plain screen coordinates.
 */
#include "display/world_scene.h"
#include "engine/anim/animation_clip.h"
#include "engine/debug/debug_draw.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "kit/weapons/effects.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The tests' data folder with the shipped deer and fox as its only model files, so the
// animals are drawn jointed while the trees stay of one kind. One a process: the tests run
// side by side.
struct DataWithAnimals {
    fs::path dir = fs::temp_directory_path() / ("hunt_world_scene_" + std::to_string(::getpid()));
    DataWithAnimals() {
        // A folder left by an earlier process with the same id has to go first, since
        // create_symlink throws when the link already exists.
        fs::remove_all(dir);
        fs::create_directories(dir / "models");
        // Links each top-level entry under its own name. The test data must hold no entry called
        // "models": that folder has just been made here, and the link would clash with it.
        for (const auto& e : fs::directory_iterator(HUNT_TEST_DATA))
            fs::create_symlink(e.path(), dir / e.path().filename());
        for (const char* name : {"deer.gltf", "fox.gltf"})
            fs::create_symlink(fs::path(HUNT_ASSETS) / "models" / name, dir / "models" / name);
    }
    // remove_all deletes the links themselves without following them, so the test data and the
    // shipped models stay.
    ~DataWithAnimals() { fs::remove_all(dir); }
};

// The static is built on the first call and destroyed when the process exits, so the reference
// stays good for the engines made in the tests.
const fs::path& data_with_animals() {
    static const DataWithAnimals data;
    return data.dir;
}

struct WorldScene {
    engine::Engine e{data_with_animals()};
    // Takes the inside of the objects array: JSON objects separated by commas, without the
    // brackets. A failed load is reported with EXPECT because the ASSERT macros return from the
    // function, which a constructor does not allow.
    explicit WorldScene(const std::string& objects) {
        auto r = e.loader().load_text("{\"objects\": [\n" + objects + "\n]}", "World", "world.json");
        EXPECT_NE(r.scene, nullptr) << r.error;
        e.load_scene(std::move(r.scene));
        e.frame(1 / 60.f);
    }
};

// Where a world point lands in normalised device coordinates.
glm::vec3 ndc(const display::ViewSetup& v, glm::vec3 p) {
    // Dividing by w applies the perspective. A point behind the camera has a negative w, and the
    // division then brings its z out above 1, which is how the test below recognises it.
    glm::vec4 c = v.view_projection * glm::vec4(p, 1);
    return glm::vec3(c) / c.w;
}

TEST(WorldView, TheMainCameraLooksAlongItsForwardWithRightOnTheRight) {
    // The other camera stands first in the file, so simply taking the first one found would give a
    // fov of 30 and fail.
    WorldScene w(R"(
        {"id": "other", "name": "Turntable Camera", "position": [50, 0, 0], "components": [{"type": "Camera", "fields": {"fov": 30}}]},
        {"id": "cam", "name": "Main Camera", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [{"type": "Camera", "fields": {"fov": 60, "near_clip": 0.5, "far_clip": 200}}]})");
    display::ViewSetup v = display::camera_view(w.e.scene(), {1280, 720});
    ASSERT_TRUE(v.has_camera);
    EXPECT_EQ(v.fov, 60) << "the main camera wins over any other";
    EXPECT_EQ(v.eye, glm::vec3(1, 2, 3));
    // Yawed 90 degrees, the camera looks along +x; its right is then -z.
    glm::vec3 ahead = ndc(v, {11, 2, 3});
    EXPECT_NEAR(ahead.x, 0, 1e-4f);
    EXPECT_NEAR(ahead.y, 0, 1e-4f);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    // The point is 10 ahead and 2 towards -z. With 60 degrees of vertical view on a 1280 x 720
    // screen it lands near x = 2 / (10 * 0.577 * 1.78), about 0.195.
    EXPECT_GT(ndc(v, {11, 2, 1}).x, 0.1f) << "the camera's right is on the screen's right";
    EXPECT_GT(ndc(v, {11, 4, 3}).y, 0.1f) << "up is up";
    EXPECT_GT(ndc(v, {-9, 2, 3}).z, 1) << "behind the camera is clipped";
    EXPECT_GT(ndc(v, {300, 2, 3}).z, 1) << "past the far clip is clipped";
}

TEST(WorldView, BoxesWhollyOutsideTheViewAreCulled) {
    WorldScene w(
        R"({"id": "cam", "name": "Main Camera", "components": [{"type": "Camera", "fields": {"fov": 60, "near_clip": 1, "far_clip": 100}}]})");
    const display::ViewSetup v = display::camera_view(w.e.scene(), {1280, 720});
    struct Case {
        const char* what;
        glm::vec3 min, max;
        bool shows;
    };
    // The box round the eye is the hard case. None of its eight corners is in view: four lie
    // behind the camera, and the four at z = 5 have y = 5 or -5 where the view reaches only about
    // 2.9 up and down. It must still count as visible, so looking for a corner inside the view is
    // not enough.
    const Case cases[] = {
        {"ahead", {-1, -1, 10}, {1, 1, 12}, true},
        {"behind", {-1, -1, -12}, {1, 1, -10}, false},
        {"far off to the right", {60, -1, 10}, {62, 1, 12}, false},
        {"poking in from the left", {-30, -1, 20}, {-5, 1, 22}, true},
        {"round the eye, through the near plane", {-5, -5, -5}, {5, 5, 5}, true},
        {"past the far clip", {-1, -1, 120}, {1, 1, 130}, false},
        {"under the ground, below the view", {-50, -200, 10}, {50, -150, 40}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(display::box_in_view(v.view_projection, c.min, c.max), c.shows) << c.what;

    // Objects are culled by their placed extent: a tall tree beside the view still shows its crown.
    display::WorldList list;
    // Scales first and then moves, so the foot of the unit mesh stays at the given place and the
    // height grows upwards from there.
    auto tree = [](glm::vec3 at, glm::vec3 size) {
        return display::Instance{glm::translate(glm::mat4(1), at) * glm::scale(glm::mat4(1), size), glm::vec4(1)};
    };
    // At depth 20 the view reaches about 11.5 below its axis (20 * tan 30). The third tree's top
    // is at -40 + 30 = -10 and shows; the fourth's is at -40 + 8 = -32 and does not. The second
    // stands behind the camera.
    list.rigid["tree"] = {tree({0, 0, 20}, {2, 8, 2}), tree({0, 0, -20}, {2, 8, 2}), tree({0, -40, 20}, {2, 30, 2}),
                          tree({0, -40, 20}, {2, 8, 2})};
    display::PosedDraw behind;
    behind.instance.model = glm::translate(glm::mat4(1), glm::vec3(0, 0, -10));
    // Identity parts leave the animal at its model transform, 10 behind the camera, so culling has
    // one clear answer.
    behind.parts.fill(glm::mat4(1));
    list.posed = {behind};
    // Culling removes entries from the list in place, for the rigid batches and the posed animals
    // alike.
    display::cull_to_view(list, v.view_projection);
    EXPECT_EQ(list.rigid["tree"].size(), 2u) << "ahead, and the one whose top reaches into view";
    EXPECT_TRUE(list.posed.empty());
}

TEST(WorldView, AnyCameraServesWhenThereIsNoMainCameraAndNoneMeansSkyOnly) {
    {
        WorldScene turntable(
            R"({"id": "c", "name": "Shop Camera", "components": [{"type": "Camera", "fields": {"fov": 35}}]})");
        display::ViewSetup v = display::camera_view(turntable.e.scene(), {800, 600});
        EXPECT_TRUE(v.has_camera);
        EXPECT_EQ(v.fov, 35);
    }
    // One engine at a time: the turntable's is gone before this one starts.
    WorldScene empty(R"({"id": "x", "name": "Nothing"})");
    EXPECT_FALSE(display::camera_view(empty.e.scene(), {800, 600}).has_camera);
}

TEST(WorldList, ModelsAreBatchedByMeshWithTheHeldGunAndJointedOnesApart) {
    // The warning looked for below must come from this scene, not from an earlier test in the same
    // process.
    engine::log::clear_capture();
    WorldScene w(R"(
        {"id": "t1", "name": "Tree1", "position": [5, 0, 0], "components": [{"type": "Model", "fields": {"mesh": "tree", "size": [2, 8, 2]}}]},
        {"id": "t2", "name": "Tree2", "components": [{"type": "Model", "fields": {"mesh": "tree"}}]},
        {"id": "t3", "name": "Tree3", "active": false, "components": [{"type": "Model", "fields": {"mesh": "tree"}}]},
        {"id": "odd", "name": "Statue", "components": [{"type": "Model", "fields": {"mesh": "unicorn"}}]},
        {"id": "gun", "name": "Mesh", "components": [{"type": "Model", "fields": {"mesh": "rifle", "view_model": true, "offset": [0, -0.1, 0]}}]},
        {"id": "fox", "name": "Fox", "components": [{"type": "Model", "fields": {"mesh": "fox", "color": [1, 0.5, 0, 1]}}]})");
    display::WorldList list;
    display::collect_world(w.e.scene(), list);
    ASSERT_EQ(list.rigid["tree"].size(), 2u) << "the inactive tree is not drawn";
    // The unknown mesh "unicorn" falls back to the box batch instead of being dropped.
    EXPECT_EQ(list.rigid["box"].size(), 1u);
    EXPECT_TRUE(engine::log::was_logged("world renderer: 'Statue' names mesh 'unicorn', which is drawn as a box"));
    // Size, then the object's place: the unit mesh's top lands 8 m up at x = 5.
    const glm::mat4& first = list.rigid["tree"][0].model;
    // The corner (0.5, 1, 0) becomes (0.5 * 2 + 5, 1 * 8, 0) = (6, 8, 0). Moving before scaling
    // would give x = 11.
    EXPECT_EQ(glm::vec3(first * glm::vec4(0.5f, 1, 0, 1)), glm::vec3(6, 8, 0));
    ASSERT_EQ(list.view_models.size(), 1u);
    // Column 3 of the matrix is its translation. The gun's object has no position of its own, so
    // what remains is the offset.
    EXPECT_EQ(glm::vec3(list.view_models[0].instance.model[3]), glm::vec3(0, -0.1f, 0))
        << "offset in the object's axes";
    ASSERT_EQ(list.posed.size(), 1u);
    EXPECT_EQ(list.posed[0].mesh, "fox");
    EXPECT_EQ(list.posed[0].instance.color, glm::vec4(1, 0.5f, 0, 1));

    // A second gathering reuses the lists instead of piling up.
    display::collect_world(w.e.scene(), list);
    // Two trees and the box. The held gun and the fox are kept in their own lists and are not
    // counted here.
    EXPECT_EQ(list.rigid_count(), 3u);
    EXPECT_EQ(list.posed.size(), 1u);
}

TEST(WorldList, AnAnimalIsPosedByTheClipItsAnimationPlays) {
    // The clips are made before the scene because its JSON refers to them by name.
    engine::AnimationClip::make("world_test_death", 1.0f, engine::WrapMode::ClampForever, engine::PoseKind::Death);
    engine::AnimationClip::make("world_test_rest", 1.0f, engine::WrapMode::Loop, engine::PoseKind::Idle);
    WorldScene w(R"(
        {"id": "a", "name": "Dying", "components": [{"type": "Model", "fields": {"mesh": "deer"}},
            {"type": "Animation", "fields": {"clips": ["world_test_death"], "clip": "world_test_death"}}]},
        {"id": "b", "name": "Standing", "components": [{"type": "Animation", "fields": {"clips": ["world_test_rest"], "clip": "world_test_rest"}}]},
        {"id": "m", "name": "Model", "parent": "b", "components": [{"type": "Model", "fields": {"mesh": "deer"}}]})");
    // 90 frames are 1.5 s, longer than the 1 s death clip, which then holds its last pose because
    // of ClampForever.
    for (int i = 0; i < 90; ++i) w.e.frame(1 / 60.f);
    display::WorldList list;
    display::collect_world(w.e.scene(), list);
    ASSERT_EQ(list.posed.size(), 2u);
    auto up = [](const display::PosedDraw& d) {
        // With w = 0 the body's up axis is turned but not moved, and normalising drops any scale.
        // The y that is left is 1 for an upright animal and 0 for one lying on its side.
        return glm::normalize(glm::vec3(d.parts[display::PartBody] * glm::vec4(0, 1, 0, 0))).y;
    };
    EXPECT_NEAR(up(list.posed[0]), 0, 0.05f) << "the death clip has laid it down";
    EXPECT_NEAR(up(list.posed[1]), 1, 1e-3f) << "the Animation on a parent poses the model below it";
}

TEST(WorldList, GunfireMarksShowWhileAliveWithPuffsOnlyAtFirst) {
    WorldScene w(R"({"id": "x", "name": "Nothing"})");
    kit::Effects& fx = kit::Effects::instance();
    fx.clear();
    // Ages are measured from the engine's clock, so the entries below are dated relative to it:
    // the third is 2 s into its 4 s life, and the fourth ended 1 s ago.
    const double now = w.e.time().time;
    fx.add({kit::EffectKind::Muzzle, {0, 1, 0}, {0, 0, 1}, now, 0.05f});
    fx.add({kit::EffectKind::Flesh, {1, 1, 0}, {0, 1, 0}, now, 4});
    fx.add({kit::EffectKind::Surface, {2, 0, 0}, {0, 1, 0}, now - 2, 4});
    fx.add({kit::EffectKind::Surface, {3, 0, 0}, {0, 1, 0}, now - 5, 4});  // gone

    display::WorldList list;
    display::collect_effects(fx, now, list);
    EXPECT_FALSE(list.flashes.empty());
    EXPECT_EQ(list.marks.size(), 2u) << "the blood splat and the fresh scorch";
    EXPECT_EQ(list.puffs.size(), 1u) << "only the new hit still puffs";
    // A mark lies on its surface: flat along the normal, centred on the hit.
    const glm::mat4& mark = list.marks[1].model;
    // Column 1 is the mark's own y axis, so its length is the mark's thickness. The next check
    // shows that its middle floats about 0.01 above the hit, clear of the surface.
    EXPECT_NEAR(glm::length(glm::vec3(mark[1])), 0.004f, 1e-4f);
    EXPECT_NEAR(glm::distance(glm::vec3(mark * glm::vec4(0, 0.5f, 0, 1)), glm::vec3(2, 0.01f, 0)), 0, 1e-3f);

    list.clear();
    // 0.1 s later the flash, which was given 0.05 s, has run out.
    display::collect_effects(fx, now + 0.1, list);
    EXPECT_TRUE(list.flashes.empty()) << "a muzzle flash lasts a blink";
    fx.clear();
}

TEST(WorldList, DebugShapesBecomeLinesOnlyWhileDebugDrawingIsOn) {
    WorldScene w(R"({"id": "x", "name": "Nothing"})");
    std::vector<display::LineVertex> lines;
    engine::debug::set_enabled(true);
    engine::debug::clear();
    engine::debug::line({0, 0, 0}, {0, 0, 5}, engine::debug::kRed);
    engine::debug::sphere({1, 2, 3}, 2, engine::debug::kGreen);
    display::collect_debug_lines(lines);
    // Two ends for the line, then 16 segments of two vertices for each ring: 2 + 96 = 98.
    ASSERT_EQ(lines.size(), 2u + 3u * 16u * 2u) << "the line, and three rings of the sphere";
    EXPECT_EQ(lines[1].position, glm::vec3(0, 0, 5));
    EXPECT_EQ(lines[0].color, engine::debug::kRed);
    // Starts at 2 to skip the line's own ends, which come first because the line was added first.
    for (std::size_t i = 2; i < lines.size(); ++i)
        ASSERT_NEAR(glm::distance(lines[i].position, glm::vec3(1, 2, 3)), 2, 1e-4f) << "rings lie on the sphere";

    engine::debug::set_enabled(false);
    engine::debug::clear();
    // The vector still holds the 98 vertices from before, so an empty result also shows that the
    // call starts its output afresh.
    display::collect_debug_lines(lines);
    EXPECT_TRUE(lines.empty());
}

}  // namespace

TEST(HeldGunPlacement, TheGunSlidesAwayFromTheButtonsItWouldCoverAndOnlyThen) {
    // A held gun's triangles on a 1280 x 720 screen: a barrel along y 500 to 520 reaching
    // x 950, and a long stock from there down to the bottom edge at x 1000.
    const std::vector<glm::vec2> gun = {{760, 500}, {950, 500}, {950, 520},  // the barrel
                                        {900, 520}, {950, 520}, {1000, 720}};  // the stock
    // Rectangles are left, top, right, bottom in pixels, with y growing downwards.
    const glm::vec4 zoom{940, 570, 1050, 680}, fire{1070, 390, 1230, 550}, high{940, 100, 1050, 300},
        stick{90, 430, 290, 630}, low_left{300, 650, 800, 730}, beyond{1060, 560, 1200, 600};
    struct Case {
        const char* what;
        std::vector<glm::vec4> rects;
        // Grows the rectangle on its sides. With 10, the zoom button starts at x 930 and reaches
        // down to y 690, where the stock's edge is at 950 + (690 - 520) / 4 = 992.5, hence a slide
        // of -62.5.
        float margin;
        // Negative slides the gun left, positive right. For the button under the barrel's root the
        // gun's leftmost point is x 760 and the button ends at 800, so it moves by 40.
        float slide;
    } cases[] = {
        {"nothing to keep clear of", {}, 0, 0},
        {"a button above the gun", {high}, 0, 0},
        {"the stick far to its left", {stick}, 0, 0},
        {"the fire button beyond the barrel's tip", {fire}, 0, 0},
        {"a button right of the stock", {beyond}, 0, 0},
        // The stock's right edge crosses y 680 at x 990, between its corners.
        {"the zoom button over the stock", {zoom}, 0, -50},
        {"the zoom button, with a margin", {zoom}, 10, -(992.5f - 930)},
        {"fire and zoom: the farther reach counts", {zoom, fire}, 0, -50},
        {"a button left of the middle under the barrel's root", {{300, 480, 800, 510}}, 0, 40},
        {"both sides asking: left wins", {zoom, low_left}, 0, -50},
    };
    // 640 is the middle of the screen and decides which way a rectangle pushes. The one from x 300
    // to 800 spans it and counts as left, so the gun goes right.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(display::slide_clear_of(gun, c.rects, 640, c.margin), c.slide) << c.what;
}
