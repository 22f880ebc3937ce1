/*
 * Checks where a scene's navigation mesh comes from and what it answers once there. A start()
 * loads a scene and runs its first frame; for a scene with agents, the mesh then comes from the
 * shipped pack, the cache folder or a fresh build. last_build() and last_load_from_cache()
 * describe just the latest load, so the tests copy keys and file paths before the next start().
 * The path from (20, 0, 30) to (40, 0, 30) round the wall serves as a fingerprint: a mesh read
 * back or rebuilt must give the same corners. Two parameterised suites cover damaged cache files
 * and the colliders that count as ground.
 */
#include "tests/engine/nav/nav_test_world.h"

#include "engine/nav/nav_cache.h"
#include "engine/physics/rigid_body.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

using nav_test::box;
using nav_test::distance_2d;
using nav_test::flat_ground;
using nav_test::inside_wall;
using nav_test::walled_field;

using NavigationMesh = nav_test::NavWorld;

// A missing folder gives an empty list; directory_iterator would throw on it, and a test that
// expects no cache files may have no folder at all.
std::vector<fs::path> cache_files(const fs::path& dir) {
    std::vector<fs::path> out;
    if (fs::exists(dir))
        for (const auto& f : fs::directory_iterator(dir)) out.push_back(f.path());
    return out;
}

// Searches the lines captured so far, so a test that judges a single load clears the capture just
// before it.
bool logged_containing(const std::string& part) {
    for (const auto& line : engine::log::captured())
        if (line.text.find(part) != std::string::npos) return true;
    return false;
}

// Sums the straight segments between neighbouring corners; an empty path or a single corner gives
// 0.
float length_of(const std::vector<glm::vec3>& corners) {
    float l = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) l += glm::distance(corners[i - 1], corners[i]);
    return l;
}

TEST_F(NavigationMesh, IsReadFromTheCacheOnTheSecondLoadOfTheSameSceneAndRebuiltForAChangedOne) {
    start(walled_field());
    ASSERT_TRUE(nav->has_mesh());
    EXPECT_FALSE(nav->last_load_from_cache());
    EXPECT_GT(nav->last_build().build_seconds, 0);
    const fs::path file = nav->last_build().cache_file;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(file.parent_path(), cache);
    std::vector<glm::vec3> built, loaded;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, built));

    // A new Scene object with the same content: the cache must recognise what the scene holds, not
    // which object it is.
    start(walled_field());
    EXPECT_TRUE(nav->last_load_from_cache());
    EXPECT_EQ(nav->last_build().build_seconds, 0);
    EXPECT_EQ(nav->last_build().cache_file, file);
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, loaded));
    // Compared exactly, without a tolerance: the mesh read from the file must give the very same
    // floats as the one built.
    EXPECT_EQ(loaded, built);
    EXPECT_TRUE(agent().is_on_nav_mesh());

    start(walled_field(32));  // the wall moved by 2 m
    EXPECT_FALSE(nav->last_load_from_cache());
    // The file for the wall at x = 30 stays beside the new one, so going back to that scene would
    // not need a build.
    EXPECT_EQ(cache_files(cache).size(), 2u);

    // The build settings count towards a mesh's identity as the geometry does: a mesh made for a
    // narrower agent must not be served to a wider one.
    engine::NavBuildSettings wider;
    wider.agent_radius = 0.8f;
    nav->set_build_settings(wider);
    start(walled_field(32));  // same scene, other build settings
    EXPECT_FALSE(nav->last_load_from_cache());
    EXPECT_EQ(cache_files(cache).size(), 3u);
}

TEST_F(NavigationMesh, StillWorksWhenTheCacheCannotBeWrittenOrIsOff) {
    // SetUp removes the cache folder, so it has to be made before a plain file can be put in it.
    fs::create_directories(cache);
    // A regular file stands where a parent folder is needed, so making the folder below it fails
    // whatever rights the user running the tests has.
    std::ofstream(cache / "plain_file") << "x";
    nav->set_cache_dir(cache / "plain_file" / "navmesh");
    start(walled_field());
    EXPECT_TRUE(nav->has_mesh());
    EXPECT_TRUE(logged_containing("cannot be made"));
    EXPECT_TRUE(agent().is_on_nav_mesh());

    // An empty path turns the cache off: the mesh is built and no cache file is named.
    nav->set_cache_dir({});
    start(walled_field());
    EXPECT_TRUE(nav->has_mesh());
    EXPECT_FALSE(nav->last_load_from_cache());
    EXPECT_TRUE(nav->last_build().cache_file.empty());
}

// The pack a game ships: read before the cache, its shared tiles kept once; a pack without
// the scene, or a damaged one, leaves the mesh to the cache and the build.
TEST_F(NavigationMesh, IsReadFromTheShippedPackFirstAndBuiltWhenThePackCannotServe) {
    // The moved wall is loaded first just to get a second valid mesh and its key; both are copied
    // before the next load replaces last_build().
    start(walled_field(32));
    const uint64_t moved_key = nav->last_build().key;
    const fs::path moved_file = nav->last_build().cache_file;
    start(walled_field());
    const uint64_t key = nav->last_build().key;
    const fs::path file = nav->last_build().cache_file;
    std::vector<glm::vec3> built;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, built));

    // Success is judged by the returned pointer alone; the status and build output are required
    // arguments that this test drops.
    auto read = [](const fs::path& f, uint64_t k) {
        engine::NavCacheRead status;
        engine::NavBuildOutput out;
        return engine::read_nav_cache(f, k, status, out);
    };
    // These two own the meshes. The packs are written from their raw pointers, so they must
    // outlive the write_nav_pack calls.
    const engine::NavMeshPtr mesh = read(file, key), moved = read(moved_file, moved_key);
    ASSERT_TRUE(mesh && moved);
    const fs::path both = cache / "both.pack", only_moved = cache / "moved.pack";
    ASSERT_TRUE(engine::write_nav_pack(both, {{moved_key, moved.get()}, {key, mesh.get()}}));
    ASSERT_TRUE(engine::write_nav_pack(only_moved, {{moved_key, moved.get()}}));
    EXPECT_LT(fs::file_size(both), fs::file_size(file) + fs::file_size(moved_file)) << "shared tiles kept twice";

    // Both meshes already have files in the first cache folder, so the test moves to one that does
    // not exist yet. A mesh without a build can then have come from the pack alone.
    const fs::path empty_cache = cache / "empty";
    nav->set_cache_dir(empty_cache);
    nav->set_shipped_pack(both);
    start(walled_field());
    EXPECT_TRUE(nav->last_build().from_shipped);
    EXPECT_EQ(nav->last_build().build_seconds, 0);
    EXPECT_FALSE(fs::exists(empty_cache)) << "a shipped mesh was cached again";
    std::vector<glm::vec3> shipped;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, shipped));
    EXPECT_EQ(shipped, built);

    // Each pack that cannot serve the scene: whether its fault is logged.
    auto flipped = [&](std::size_t at) {
        // The offset is part of the name because copy_file refuses an existing target, and this
        // runs for two offsets in the same folder.
        const fs::path f = cache / ("flipped" + std::to_string(at) + ".pack");
        fs::copy_file(both, f);
        // Opened for reading and writing, which keeps the content; output mode alone would cut the
        // file to nothing before the byte is put in.
        std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(static_cast<std::streamoff>(at));
        io.put('\x5a');
        return f;
    };
    auto cut = [&]() {
        const fs::path f = cache / "cut.pack";
        fs::copy_file(both, f);
        fs::resize_file(f, fs::file_size(both) / 2);
        return f;
    };
    const struct {
        const char* name;
        fs::path pack;
        // A pack that is missing or lacks the scene is a normal case and stays quiet; a damaged
        // one must be reported.
        bool logged;
    } cases[] = {{"missing", cache / "none.pack", false},
                 {"without the scene", only_moved, false},
                 {"a flipped header byte", flipped(9), true},
                 {"a flipped tile byte", flipped(fs::file_size(both) - 100), true},
                 {"cut short", cut(), true}};
    for (const auto& c : cases) {
        // The case before built its mesh and may have cached it here. Left in place, the next load
        // would read that file and build_seconds would be 0.
        fs::remove_all(empty_cache);
        nav->set_shipped_pack(c.pack);
        engine::log::clear_capture();
        start(walled_field());
        EXPECT_FALSE(nav->last_build().from_shipped) << c.name;
        EXPECT_GT(nav->last_build().build_seconds, 0) << c.name;
        EXPECT_EQ(logged_containing("mesh pack"), c.logged) << c.name;
        std::vector<glm::vec3> again;
        ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, again)) << c.name;
        EXPECT_EQ(again, built) << c.name;
    }
}

// Ways a cache file goes bad, each applied to the file of the scene's key.
struct Damage {
    // Also the test's name in the suite, so it must be unique and made of letters and digits.
    const char* name;
    // `file` is the cache file of the scene about to be loaded again; `other` is an intact one of
    // a different scene.
    std::function<void(const fs::path& file, const fs::path& other)> apply;
};

class NavigationCacheDamage : public nav_test::NavWorld, public ::testing::WithParamInterface<Damage> {};

TEST_P(NavigationCacheDamage, IsLoggedAndTheMeshRebuiltAndWrittenAgain) {
    // Leaves a valid cache file under another key, which the AnotherScenesMesh case copies over
    // the scene's own.
    start(walled_field(32));
    const fs::path other = nav->last_build().cache_file;
    start(walled_field());
    const fs::path file = nav->last_build().cache_file;
    ASSERT_TRUE(fs::exists(file));
    std::vector<glm::vec3> good;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, good));

    GetParam().apply(file, other);
    engine::log::clear_capture();
    start(walled_field());
    EXPECT_FALSE(nav->last_load_from_cache());
    EXPECT_TRUE(logged_containing("is damaged")) << "nothing logged";
    std::vector<glm::vec3> rebuilt;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, rebuilt));
    EXPECT_EQ(rebuilt, good);
    EXPECT_TRUE(agent().is_on_nav_mesh());

    // A second load must hit the cache, which shows that the rebuild replaced the damaged file
    // instead of just working round it.
    start(walled_field());
    EXPECT_TRUE(nav->last_load_from_cache());
}

// Stream buffer iterators take the raw bytes; formatted reading would skip those that look like
// white space.
std::vector<char> read_all(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next load reads it.
void write_all(const fs::path& f, const std::vector<char>& bytes) {
    std::ofstream(f, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    , NavigationCacheDamage,
    ::testing::Values(
        Damage{"Empty", [](const fs::path& f, const fs::path&) { write_all(f, {}); }},
        Damage{"CutInHalf",
               [](const fs::path& f, const fs::path&) {
                   auto b = read_all(f);
                   b.resize(b.size() / 2);
                   write_all(f, b);
               }},
        Damage{"OneByteChangedInTheMiddle",
               [](const fs::path& f, const fs::path&) {
                   auto b = read_all(f);
                   // Flipping one bit changes the byte whatever its value was, which writing a
                   // fixed value could not promise.
                   b[b.size() / 2] ^= 0x10;
                   write_all(f, b);
               }},
        Damage{"TileCountInflated",
               [](const fs::path& f, const fs::path&) {
                   auto b = read_all(f);
                   b[48] = static_cast<char>(0x7f);  // inside the header, past the key and parameters
                   write_all(f, b);
               }},
        Damage{"NotAMeshFile", [](const fs::path& f, const fs::path&) { write_all(f, std::vector<char>(4096, 'x')); }},
        Damage{"AnotherScenesMesh",
               [](const fs::path& f, const fs::path& other) {
                   // The copied file is whole and well formed but belongs to another key, so a
                   // check of its integrity alone would accept it. The overwrite option is needed
                   // because the target exists.
                   fs::copy_file(other, f, fs::copy_options::overwrite_existing);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Colliders that are or are not ground for the mesh, as a wall across the way.
struct WallKind {
    const char* name;
    // Runs before the scene is loaded, so changes to the wall and to the walkable layers are in
    // place when the mesh is built.
    std::function<void(engine::SceneObject& wall, engine::Navigation& nav)> make;
    // Whether the wall must force the path into a detour.
    bool blocks;
};

class NavigationGround : public nav_test::NavWorld, public ::testing::WithParamInterface<WallKind> {};

TEST_P(NavigationGround, IsTheEnabledStaticSolidGeometryOnWalkableLayers) {
    auto s = std::make_unique<engine::Scene>("Ground");
    flat_ground(*s);
    GetParam().make(box(*s, "Wall", 30, 30, {2, 3, 20}), *nav);
    start(std::move(s));
    EXPECT_FALSE(nav->has_mesh());  // no agents: built at the first query
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, corners));
    EXPECT_TRUE(nav->has_mesh());
    // A straight way has two corners, its start and its end. More than two means that the path
    // bends round the wall.
    EXPECT_EQ(corners.size() > 2, GetParam().blocks) << corners.size() << " corners";
}

INSTANTIATE_TEST_SUITE_P(
    , NavigationGround,
    ::testing::Values(
        WallKind{"StaticBox", [](engine::SceneObject&, engine::Navigation&) {}, true},
        WallKind{"DynamicBody",
                 [](engine::SceneObject& w, engine::Navigation&) { w.add_component<engine::RigidBody>(); }, false},
        WallKind{"KinematicBody",
                 [](engine::SceneObject& w, engine::Navigation&) {
                     w.add_component<engine::RigidBody>().is_kinematic = true;
                 },
                 false},
        WallKind{"ChildOfABody",
                 [](engine::SceneObject& w, engine::Navigation&) {
                     auto& parent = w.scene().create_object("Body");
                     parent.add_component<engine::RigidBody>();
                     // The wall has no body of its own here; the one on its parent is enough to
                     // keep it out of the mesh.
                     w.set_parent(&parent);
                 },
                 false},
        WallKind{"Trigger",
                 [](engine::SceneObject& w, engine::Navigation&) {
                     w.get_component<engine::BoxCollider>()->is_trigger = true;
                 },
                 false},
        WallKind{"DisabledCollider",
                 [](engine::SceneObject& w, engine::Navigation&) {
                     w.get_component<engine::BoxCollider>()->set_enabled(false);
                 },
                 false},
        WallKind{"InactiveObject", [](engine::SceneObject& w, engine::Navigation&) { w.set_active(false); }, false},
        WallKind{"LayerNotWalkable",
                 [](engine::SceneObject& w, engine::Navigation& nav) {
                     w.set_layer(5);
                     // Clears bit 5 and leaves the other layers walkable, so the ground still
                     // counts and just the wall drops out.
                     nav.set_walkable_layers(~(1u << 5));
                 },
                 false},
        WallKind{"LayerWalkable",
                 [](engine::SceneObject& w, engine::Navigation& nav) {
                     w.set_layer(5);
                     // Bits 0 and 5, a mask of 0x21. The ground is given no layer by the test and
                     // must be covered too, or there would be nothing to walk on.
                     nav.set_walkable_layers(1u << 0 | 1u << 5);
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationMesh, AnswersPositionPathAndRayQueriesAroundAWall) {
    start(walled_field());
    glm::vec3 p;
    // The point hangs 5 m above the ground: a reach of 6 m finds the mesh below it, and the reach
    // of 2 m in the next query does not.
    ASSERT_TRUE(nav->sample_position({20, 5, 30}, 6, p));
    EXPECT_LT(glm::distance(p, glm::vec3(20, 0, 30)), 0.25f);
    EXPECT_FALSE(nav->sample_position({20, 5, 30}, 2, p));
    ASSERT_TRUE(nav->sample_position({30, 0, 25}, 3, p));  // inside the wall's footprint
    EXPECT_GE(std::abs(p.x - 30), 1.0f);
    EXPECT_NEAR(p.y, 0, 0.2f);

    std::vector<glm::vec3> corners;
    ASSERT_TRUE(nav->find_path({20, 0, 30}, {40, 0, 30}, corners));
    ASSERT_GE(corners.size(), 3u);
    EXPECT_LT(distance_2d(corners.front(), {20, 0, 30}), 0.1f);
    EXPECT_LT(distance_2d(corners.back(), {40, 0, 30}), 0.1f);
    // With bends at x = 28.5 and 31.5 and z = 40.5, each slanted leg is √182.5 ≈ 13.51 m and the
    // stretch between them 3 m, 30.02 m together.
    const float length = length_of(corners);
    // Round an end, 1.5 m clear of the wall's corners: 2 × √(8.5² + 10.5²) + 3.
    EXPECT_NEAR(length, 30.0f, 1.0f);
    // Corners outside the wall do not prove that the line between them misses it, so points along
    // each segment are tested in steps of a hundredth of its length.
    for (std::size_t i = 1; i < corners.size(); ++i)
        for (float t = 0; t <= 1; t += 0.01f)
            ASSERT_FALSE(inside_wall(glm::mix(corners[i - 1], corners[i], t))) << "segment " << i;

    // The flat top of the wall is ground no one can reach: the path ends at the closest point.
    EXPECT_FALSE(nav->find_path({20, 0, 30}, {30, 3, 30}, corners));
    // False does not mean an empty result: a goal that is on the mesh but cut off still gives the
    // partial path. A goal far from any mesh, as in the next query, clears the corners left from
    // this one.
    ASSERT_FALSE(corners.empty());
    EXPECT_NEAR(corners.back().y, 0, 0.2f);
    EXPECT_FALSE(nav->find_path({20, 0, 30}, {500, 0, 500}, corners));
    EXPECT_TRUE(corners.empty());

    glm::vec3 hit;
    // True means that something blocks the line, and `hit` is where. On a clear line the call
    // returns false and `hit` is the end point.
    EXPECT_TRUE(nav->raycast({20, 0, 30}, {40, 0, 30}, hit));
    EXPECT_NEAR(hit.x, 28.5f, 0.4f);                            // the wall's side less the agent radius
    EXPECT_FALSE(nav->raycast({20, 0, 10}, {40, 0, 10}, hit));  // south of the wall
    EXPECT_LT(glm::distance(hit, glm::vec3(40, 0, 10)), 0.1f);
}

TEST_F(NavigationMesh, GivesItsSurfaceAsTrianglesThatCoverTheGroundAroundTheWall) {
    start(walled_field());
    std::vector<glm::vec3> tris;
    nav->debug_triangles(tris);
    ASSERT_FALSE(tris.empty());
    ASSERT_EQ(tris.size() % 3, 0u);
    float ground_area = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        // The centroid stands for the whole triangle when sorting out the wall's top, at 3 m, and
        // when checking that no ground lies under the wall.
        const glm::vec3 c = (tris[i] + tris[i + 1] + tris[i + 2]) / 3.0f;
        if (c.y > 1) continue;  // the unreachable top of the wall
        EXPECT_FALSE(inside_wall(c));
        // Half the length of the cross product of two edges is the triangle's area, whichever way
        // it is wound or tilted.
        ground_area += 0.5f * glm::length(glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]));
    }
    // 60 × 60 m less a margin round the edge, less the wall grown by the margin: the margin
    // is the agent radius in whole cells (0.6 m) and the cell at a drop or a wall (0.3 m).
    const float m = 0.9f;
    // 58.2² − 3.8 × 21.8 = 3387.24 − 82.84 = 3304.4 m². The 2 % tolerance is about 66 m², less
    // than the hole of 82.84 m², so a mesh that ignored the wall would fail.
    const float expected = (60 - 2 * m) * (60 - 2 * m) - (2 + 2 * m) * (20 + 2 * m);
    EXPECT_NEAR(ground_area, expected, expected * 0.02f);
}

TEST_F(NavigationMesh, IsAbsentForASceneWithoutGroundAndQueriesSaySo) {
    auto s = std::make_unique<engine::Scene>("Void");
    // The agent matters: a scene without one puts the build off until the first query, so
    // has_mesh() would be false for another reason.
    nav_test::add_agent(*s, {0, 0, 0});
    start(std::move(s));
    EXPECT_FALSE(nav->has_mesh());
    EXPECT_FALSE(agent().is_on_nav_mesh());
    EXPECT_FALSE(agent().set_destination({1, 0, 1}));
    glm::vec3 p;
    std::vector<glm::vec3> corners;
    EXPECT_FALSE(nav->sample_position({0, 0, 0}, 10, p));
    EXPECT_FALSE(nav->find_path({0, 0, 0}, {1, 0, 1}, corners));
    // One more frame with an agent that has no mesh to stand on must run through, and must not
    // leave a cache file behind.
    e().frame(nav_test::kFrame);
    EXPECT_TRUE(cache_files(cache).empty());
}

}  // namespace
