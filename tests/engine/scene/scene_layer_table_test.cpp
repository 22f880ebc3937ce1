#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SceneLayerTable, NamesLayersAndLetsObjectsTakeALayerByName) {
    engine::log::set_terminal(false);
    engine::Engine e;
    engine::SceneLoader::Result r = e.loader().load_text(R"({"layers": {"10": "Terrain", "19": "NPC"}, "objects": [
        {"id": "ground", "layer": "Terrain"},
        {"id": "guard", "layer": 19},
        {"id": "plain"}]})",
                                                         "T", "t.json");
    ASSERT_TRUE(r.scene) << r.error;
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

}  // namespace
