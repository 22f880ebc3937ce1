/*
 * Loads small scenes from inline JSON and checks what the loader makes of their "layers" and
 * "layer_collisions" tables. Good files are judged by the scene they return, bad ones by a null
 * scene and the text of the error. The collision rules are asked of engine::physics rather than of
 * a scene, so that test first runs frames on an Engine holding the scene, then loads a second
 * scene to see the rules reset.
 */
#include "engine/log/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled from inside the frames by LayerTestSense and read by the test afterwards. It outlives a
// test, so it is cleared before the frames whose reports count.
std::vector<std::string> g_heard;

// Writes the name of every collider its trigger reports.
class LayerTestSense : public engine::Component {
public:
    void on_trigger_stay(engine::Collider& other) override { g_heard.push_back(other.object().name()); }
};

TEST(SceneLayerTable, NamesLayersAndLetsObjectsTakeALayerByName) {
    engine::log::set_terminal(false);
    engine::Engine e;
    engine::SceneLoader::Result r = e.loader().load_text(R"({"layers": {"10": "Terrain", "19": "NPC"}, "objects": [
        {"id": "ground", "layer": "Terrain"},
        {"id": "guard", "layer": 19},
        {"id": "plain"}]})",
                                                         "T", "t.json");
    ASSERT_TRUE(r.scene) << r.error;
    // Table keys are strings holding numbers, while an object may give its layer as a name or a
    // number. An unnamed layer reads as an empty string, an unknown name as -1, and an object
    // without a layer gets 0.
    EXPECT_EQ(r.scene->layer_name(10), "Terrain");
    EXPECT_EQ(r.scene->layer_name(11), "");
    EXPECT_EQ(r.scene->layer_named("NPC"), 19);
    EXPECT_EQ(r.scene->layer_named("Water"), -1);
    EXPECT_EQ(r.scene->find("ground", true)->layer(), 10);
    EXPECT_EQ(r.scene->find("guard", true)->layer(), 19);
    EXPECT_EQ(r.scene->find("plain", true)->layer(), 0);
}

TEST(SceneLayerTable, ABadTableOrAnUnknownLayerNameRejectsTheFile) {
    engine::log::set_terminal(false);
    engine::Engine e;
    struct Case {
        const char* what;
        const char* text;
        const char* message_has;
    };
    // 32 is one past the last layer. The last case has a valid table and fails on the object
    // instead, because "Trees" has no number there.
    const std::vector<Case> cases = {
        {"not a map", R"({"layers": ["Terrain"], "objects": []})", "must map layer numbers to names"},
        {"layer 32", R"({"layers": {"32": "Sky"}, "objects": []})", "'32' is not a layer 0 to 31"},
        {"not a number", R"({"layers": {"ten": "Terrain"}, "objects": []})", "'ten' is not a layer"},
        {"an empty name", R"({"layers": {"10": ""}, "objects": []})", "needs a non-empty name"},
        {"a name twice", R"({"layers": {"10": "Rock", "11": "Rock"}, "objects": []})", "'Rock' is given twice"},
        {"a name not in the table", R"({"layers": {"10": "Terrain"}, "objects": [{"id": "a", "layer": "Trees"}]})",
         "'Trees' is not in the scene's layer table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SceneLoader::Result r = e.loader().load_text(c.text, "T", "bad.json");
        EXPECT_FALSE(r.scene);
        EXPECT_NE(r.error.find("bad.json"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.message_has), std::string::npos) << r.error;
    }
}

TEST(SceneLayerTable, RestrictedLayersHoldWhileTheSceneRunsAndTheMatrixComesBackAfter) {
    engine::log::set_terminal(false);
    engine::Engine e;
    // A detection volume on "Senses" hears only the player's layer, never the deer beside it.
    engine::SceneLoader::Result r = e.loader().load_text(
        R"({"layers": {"8": "Player", "21": "Senses"}, "layer_collisions": {"Senses": ["Player", 9]}, "objects": [
        {"id": "sense", "name": "Sense", "layer": "Senses", "components": [{"type": "SphereCollider", "fields": {"radius": 3, "is_trigger": true}}]},
        {"id": "player", "name": "Player", "layer": "Player", "position": [1, 0, 0], "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}}]},
        {"id": "deer", "name": "Deer", "position": [-1, 0, 0], "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}}]}]})",
        "T", "t.json");
    ASSERT_TRUE(r.scene) << r.error;
    // Added while r still owns the scene, since the move below leaves r.scene null.
    r.scene->find("Sense", true)->add_component<LayerTestSense>();
    e.load_scene(std::move(r.scene));
    g_heard.clear();
    for (int i = 0; i < 3; ++i) e.frame(0.02f);
    // The loop below would pass on an empty list, so this line proves that the trigger reported
    // something.
    EXPECT_FALSE(g_heard.empty());
    // Both spheres reach at most 1.5 from the origin, well inside the radius of 3. Distance cannot
    // keep the deer out; its default layer 0, missing from the list, does.
    for (const std::string& name : g_heard) EXPECT_EQ(name, "Player");
    EXPECT_TRUE(engine::physics::layers_collide(21, 8));
    // Layer 9 has no name in the table; the list gives it by number.
    EXPECT_TRUE(engine::physics::layers_collide(21, 9));
    EXPECT_FALSE(engine::physics::layers_collide(21, 0));
    // The restriction holds with the layers in either order, and layer 21 does not meet itself
    // because its own list leaves it out.
    EXPECT_FALSE(engine::physics::layers_collide(0, 21));
    EXPECT_FALSE(engine::physics::layers_collide(21, 21));

    // The next scene, without a restriction of its own, finds every layer colliding again.
    engine::SceneLoader::Result next = e.loader().load_text(R"({"objects": []})", "U", "u.json");
    ASSERT_TRUE(next.scene) << next.error;
    e.load_scene(std::move(next.scene));
    e.frame(0.02f);
    EXPECT_TRUE(engine::physics::layers_collide(21, 0));
    EXPECT_TRUE(engine::physics::layers_collide(21, 21));
}

TEST(SceneLayerTable, ABadCollisionTableRejectsTheFile) {
    engine::log::set_terminal(false);
    engine::Engine e;
    // Without a "layers" table "Senses" has no number. The next two cases give layer 21 as a
    // number, which needs no table, and fail on the list itself.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"layer_collisions": ["Senses"], "objects": []})", "must map layers to lists of layers"},
        {R"({"layer_collisions": {"Senses": [0]}, "objects": []})", "'Senses' is not a layer"},
        {R"({"layer_collisions": {"21": 8}, "objects": []})", "needs a list of layers"},
        {R"({"layer_collisions": {"21": [32]}, "objects": []})", "lists 32, which is not a layer"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        engine::SceneLoader::Result r = e.loader().load_text(text, "T", "bad.json");
        EXPECT_FALSE(r.scene);
        EXPECT_NE(r.error.find("bad.json"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
    }
}

}  // namespace
