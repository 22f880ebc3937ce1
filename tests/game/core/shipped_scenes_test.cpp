// The scenes the game ships load as they are, and the fields their components declare
// required or ranged are checked on that very data: the same file with one reference
// taken out, or one number pushed out of its range, is refused by name.
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/npc/ai.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Parses the file afresh on each call, so a caller may edit the result without touching the
// shipped file or a later case. A file that cannot be opened makes the parse throw, which fails
// the test.
nlohmann::json read_scene(const std::string& name) {
    std::ifstream in(fs::path(HUNT_ASSETS) / "scenes" / (name + ".json"));
    return nlohmann::json::parse(in);
}

// The fields of component `type` on object `id`: its own, or its template instance's
// overrides of them (made when the scene gives none).
nlohmann::json& fields_of(nlohmann::json& doc, const std::string& id, const std::string& type) {
    for (auto& o : doc["objects"]) {
        if (o["id"] != id) continue;
        // Indexing a non-const document adds a missing key, so an instance without overrides gets
        // an entry the caller can fill. Erasing a field here removes the scene's override only;
        // the template's own value is not touched.
        if (o.contains("template")) return o["overrides"][type];
        for (auto& c : o["components"])
            if (c["type"] == type) return c["fields"];
    }
    // ADD_FAILURE records the failure and runs on, so a reference must still be returned; the
    // static null stays valid after the call.
    ADD_FAILURE() << "no component " << type << " on " << id;
    static nlohmann::json none;
    return none;
}

TEST(ShippedScenes, EveryShippedSceneLoads) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_ASSETS);
    int scenes = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(HUNT_ASSETS) / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        engine::SceneLoader::Result r = e.loader().load_scene(name);
        // An expectation rather than an assertion, so one scene that fails does not hide the
        // others.
        EXPECT_NE(r.scene, nullptr) << r.error;
        ++scenes;
    }
    // Without this floor an empty folder would pass with nothing loaded.
    EXPECT_GE(scenes, 4);
}

TEST(ShippedScenes, AShippedSceneMissingARequiredReferenceOrOutOfRangeIsRefusedNamingIt) {
    struct Case {
        const char* scene;
        const char* id;
        const char* type;
        const char* field;
        std::optional<nlohmann::json> value;  // none: the field is taken out
        const char* says;
    };
    const Case cases[] = {
        {"GamePlay", "manager", "TimeManager", "timerText", std::nullopt, "a required reference is not set"},
        {"GamePlay", "manager", "TimeManager", "timeTextObjectiveDialogue", nullptr, "a required reference is not set"},
        {"GamePlay", "manager", "GameController", "fps", std::nullopt, "a required reference is not set"},
        {"GamePlay", "manager", "GameController", "levelAnimies", nlohmann::json::array({"level1", nullptr}),
         "element 1: a required reference is not set"},
        {"GamePlay", "game_ui", "_GameUIManager", "objectiveDialogue", std::nullopt, "a required reference is not set"},
        {"GamePlay", "player_hud", "_PlayerUIManager", "playerInputObject", std::nullopt,
         "a required reference is not set"},
        {"GamePlay", "player_hud", "TouchControls", "player", std::nullopt, "a required reference is not set"},
        {"GamePlay", "level9_spawner", "NpcSpawner", "max_alive", -1, "expected a number of at least 0, found -1"},
        {"GamePlay", "level4_poacher1", "AI", "randomSpawnChance", -0.5, "expected a number of at least 0, found -0.5"},
        {"GamePlay", "level4_poacher1", "AI", "factionNum", 4, "expected a number from 1 to 3, found 4"},
        {"MainMenu", "manager", "MainMenuUIManager", "splash", std::nullopt, "a required reference is not set"},
        {"GunSelection", "manager", "_UIManager", "riflePrices", nlohmann::json::array({500, -20}),
         "element 1: expected a number of at least 0, found -20"},
        {"LevelSelection", "manager", "LevelSelection", "hover", nlohmann::json::array(), "a required array is empty"},
    };
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_ASSETS);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.type + "." + c.field);
        nlohmann::json doc = read_scene(c.scene);
        nlohmann::json& fields = fields_of(doc, c.id, c.type);
        if (c.value) fields[c.field] = *c.value;
        else fields.erase(c.field);
        const std::string label = std::string(c.scene) + ".json";
        engine::SceneLoader::Result r = e.loader().load_json(doc, c.scene, label);
        EXPECT_EQ(r.scene, nullptr);
        const std::string want =
            label + ": object '" + c.id + "': component '" + c.type + "': field '" + c.field + "': " + c.says;
        EXPECT_NE(r.error.find(want), std::string::npos) << r.error;
    }
}

// A spawn chance above 1 is a chance that always keeps the NPC: level 4 loads with one and
// keeps that poacher, beside one with chance 0 that goes.
TEST(ShippedScenes, ASpawnChanceAboveOneLoadsAndKeepsTheNpcAsOneDoes) {
    test_support::SharedState state;
    game::Constants::level = 4;
    auto e = test_support::make_engine(HUNT_ASSETS);
    nlohmann::json doc = read_scene("GamePlay");
    fields_of(doc, "level4_poacher1", "AI")["randomSpawnChance"] = 1.5;
    fields_of(doc, "level4_poacher2", "AI")["randomSpawnChance"] = 0;
    engine::SceneLoader::Result r = e->loader().load_json(doc, "GamePlay", "GamePlay.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    e->load_scene(std::move(r.scene));
    e->frame(1 / 60.0f);
    game::EventManager::OK.raise();  // past the objective dialogue
    for (int i = 0; i < 3; ++i) e->frame(1 / 60.0f);
    std::vector<game::AI*> npcs;
    e->scene().find_components(npcs);
    std::vector<float> level4_x;  // the two poachers stand 14 m apart along x
    for (const game::AI* npc : npcs) {
        const glm::vec3 at = npc->transform().position();
        if (std::abs(at.z - 90) < 5 && at.x > -50 && at.x < -25) level4_x.push_back(at.x);
    }
    ASSERT_EQ(level4_x.size(), 1u);
    EXPECT_NEAR(level4_x[0], -44, 3) << "the poacher with chance 1.5 stays";
}

}  // namespace
