/*
 * Checks the scene loader against a temporary data folder, with a test component whose fields
 * cover a number, a bool, a vector and an object reference. One test feeds it broken JSON and
 * looks for the parts of the message that lead to the mistake; another instantiates a template
 * twice and checks that the copies stay apart. The last goes through an Engine and shows that a
 * failed load keeps the running scene, while a later good one replaces it.
 */
#include "engine/scene/scene_loader.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Registered below under its own name, which is how the JSON in these tests asks for it by "type".
class CoreTestFields : public engine::Component {
public:
    float speed = 0;
    bool armed = false;
    glm::vec3 offset{0};
    // Written in a file as an object's id; the loader turns it into a pointer to the object made
    // for that id.
    engine::SceneObject* target = nullptr;
    // Counts the frames this component lived through, to show whether its scene kept running. It
    // is left out of the registration below, so it is not among the fields given there for files.
    int frames = 0;
    void on_frame() override { ++frames; }
};
HUNT_COMPONENT(CoreTestFields, HUNT_FIELD(speed), HUNT_FIELD(armed), HUNT_FIELD(offset), HUNT_FIELD(target));

// A data folder with a two-object template whose objects refer to each other.
class SceneFiles : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests running side by side do not share one. Removing
    // it first clears what an interrupted run may have left.
    void SetUp() override {
        engine::log::set_terminal(false);
        dir_ = fs::temp_directory_path() /
               ("hunt_scene_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "templates" / "core_test");
        fs::create_directories(dir_ / "scenes");
        // The rig's target names an object listed after it, so references cannot be resolved in
        // one pass down the list. The temporary stream closes at the end of the statement, which
        // puts the text on disk before a loader reads it.
        std::ofstream(dir_ / "templates" / "core_test" / "rig.json") << R"({"objects": [
            {"id": "rig", "components": [{"type": "CoreTestFields", "fields": {"target": "eye", "speed": 1}}]},
            {"id": "eye", "parent": "rig", "components": [{"type": "CoreTestFields", "fields": {"target": "rig"}}]}
        ]})";
        // 1e400 is beyond a double, whose largest value is about 1.8e308, so this template fails
        // once an instance asks for it.
        std::ofstream(dir_ / "templates" / "core_test" / "huge.json")
            << R"({"objects": [{"id": "huge", "scale": [1e400, 1, 1]}]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// One broken file: a label for the failure trace, the JSON, and the fragments its error must
// contain, in whatever order.
struct BadFile {
    const char* what;
    const char* text;
    std::vector<std::string> message_has;  // besides the file label
};

TEST_F(SceneFiles, ABadFileIsRejectedWholeWithAMessageNamingTheObjectAndField) {
    // The number cases differ in what overflows. 1e999 does not fit a double, while 1e300 and
    // -1e39 do but pass a float's limit of about 3.4e38, so those messages can name the object and
    // the field.
    const BadFile cases[] = {
        {"not JSON", R"({"objects": [)", {"not valid JSON"}},
        {"a number beyond a double", R"({"objects": [{"id": "a", "position": [1e999, 0, 0]}]})", {"out of range"}},
        {"a scale beyond a float", R"({"objects": [{"id": "a", "scale": [1, 1e300, 1]}]})", {"'a'", "\"scale\""}},
        {"a number field beyond a float",
         R"({"objects": [{"id": "a", "components": [{"type": "CoreTestFields", "fields": {"speed": -1e39}}]}]})",
         {"'a'", "'speed'", "number in range"}},
        {"a template holding a number beyond a double",
         R"({"objects": [{"id": "big", "template": "core_test/huge"}]})",
         {"'big'", "huge.json", "out of range"}},
        {"no objects array", R"({"things": []})", {"\"objects\" array"}},
        {"object without an id", R"({"objects": [{"name": "A"}]})", {"object 0", "\"id\""}},
        {"duplicate id", R"({"objects": [{"id": "a"}, {"id": "a"}]})", {"'a'", "used twice"}},
        {"unknown key", R"({"objects": [{"id": "a", "colour": 1}]})", {"'a'", "unknown key 'colour'"}},
        {"unknown component type",
         R"({"objects": [{"id": "a", "components": [{"type": "NoSuchThing"}]}]})",
         {"'a'", "'NoSuchThing'", "unknown component type"}},
        {"unknown field",
         R"({"objects": [{"id": "a", "components": [{"type": "CoreTestFields", "fields": {"sped": 1}}]}]})",
         {"'a'", "'sped'", "unknown"}},
        {"a number given a string",
         R"({"objects": [{"id": "a", "components": [{"type": "CoreTestFields", "fields": {"speed": "fast"}}]}]})",
         {"'a'", "'speed'", "expected number"}},
        {"a bool given a number",
         R"({"objects": [{"id": "a", "components": [{"type": "CoreTestFields", "fields": {"armed": 1}}]}]})",
         {"'a'", "'armed'", "expected bool"}},
        {"a vector of 3 given 2",
         R"({"objects": [{"id": "a", "components": [{"type": "CoreTestFields", "fields": {"offset": [1, 2]}}]}]})",
         {"'a'", "'offset'", "vector of 3"}},
        {"an object position of 2",
         R"({"objects": [{"id": "a", "position": [1, 2]}]})",
         {"'a'", "position", "vector of 3"}},
        {"a reference to a missing id",
         R"({"objects": [{"id": "a", "components": [{"type": "CoreTestFields", "fields": {"target": "ghost"}}]}]})",
         {"'a'", "'target'", "'ghost'"}},
        {"a missing parent", R"({"objects": [{"id": "a", "parent": "ghost"}]})", {"'a'", "parent 'ghost'"}},
        {"a parent loop", R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "a"}]})", {"'a'", "loop"}},
        {"a layer out of range", R"({"objects": [{"id": "a", "layer": 32}]})", {"'a'", "layer"}},
        {"a missing template",
         R"({"objects": [{"id": "deer1", "template": "core_test/nope"}]})",
         {"'deer1'", "core_test/nope"}},
        {"an override naming a component the template lacks",
         R"({"objects": [{"id": "deer1", "template": "core_test/rig", "overrides": {"Text": {"text": "x"}}}]})",
         {"'deer1'", "'Text'"}},
        {"a child override naming a component the child lacks",
         R"({"objects": [{"id": "deer1", "template": "core_test/rig",
                          "children": {"eye": {"overrides": {"Text": {"text": "x"}}}}}]})",
         {"'deer1'", "'Text'", "'eye'"}},
        {"an override beside a component whose type is not a string",
         R"({"objects": [{"id": "deer1", "template": "core_test/rig", "components": [{"type": 5}],
                          "overrides": {"Text": {"text": "x"}}}]})",
         {"'deer1'", "'Text'"}},
        {"a children entry that is not in the template",
         R"({"objects": [{"id": "deer1", "template": "core_test/rig", "children": {"ear": {"active": false}}}]})",
         {"'deer1'", "'ear'"}},
    };
    engine::SceneLoader loader(dir_);
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SceneLoader::Result r = loader.load_text(c.text, "T", "bad.json");
        EXPECT_EQ(r.scene, nullptr);
        // The label of the loaded text is expected even when the fault lies in a template, as with
        // huge.json, so the message leads back to the file that used it.
        EXPECT_NE(r.error.find("bad.json"), std::string::npos) << r.error;
        for (const std::string& part : c.message_has) EXPECT_NE(r.error.find(part), std::string::npos) << r.error;
    }
}

TEST_F(SceneFiles, TemplateInstancesReferToTheirOwnObjectsAndTakeTheirOverrides) {
    engine::SceneLoader loader(dir_);
    engine::SceneLoader::Result r = loader.load_text(R"({"objects": [
        {"id": "a", "template": "core_test/rig", "position": [1, 2, 3],
         "overrides": {"CoreTestFields": {"speed": 5}},
         "children": {"eye": {"name": "LeftEye", "overrides": {"CoreTestFields": {"armed": true}}}}},
        {"id": "b", "template": "core_test/rig"},
        {"id": "watcher", "components": [{"type": "CoreTestFields", "fields": {"target": "b"}}]}
    ]})",
                                                     "T", "good.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    engine::Scene& s = *r.scene;
    engine::SceneObject* a = s.find("a");
    engine::SceneObject* b = s.find("b");
    ASSERT_TRUE(a && b);
    // The instance's "children" entry is keyed by the template's id "eye" but renames the object,
    // so it is found here as LeftEye while b's copy keeps the name "eye".
    engine::SceneObject* a_eye = a->find_child("LeftEye");
    engine::SceneObject* b_eye = b->find_child("eye");
    ASSERT_TRUE(a_eye && b_eye);

    auto* a_rig = a->get_component<CoreTestFields>();
    auto* b_rig = b->get_component<CoreTestFields>();
    // Both instances come from the same ids "rig" and "eye", yet each reference must land inside
    // its own copy. The speed override on a also leaves its target as the template set it.
    EXPECT_EQ(a_rig->target, a_eye);
    EXPECT_EQ(b_rig->target, b_eye);
    EXPECT_EQ(a_eye->get_component<CoreTestFields>()->target, a);
    EXPECT_EQ(b_eye->get_component<CoreTestFields>()->target, b);
    // From outside, an instance's id stands for the template's top object.
    EXPECT_EQ(s.find("watcher")->get_component<CoreTestFields>()->target, b);

    EXPECT_EQ(a_rig->speed, 5.0f);
    // Still the template's 1: the override given to a must not leak into the shared template or
    // into b.
    EXPECT_EQ(b_rig->speed, 1.0f);
    EXPECT_TRUE(a_eye->get_component<CoreTestFields>()->armed);
    EXPECT_FALSE(b_eye->get_component<CoreTestFields>()->armed);
    EXPECT_EQ(a->transform().local_position(), glm::vec3(1, 2, 3));
    // Two instances of two objects each, plus the watcher.
    EXPECT_EQ(s.objects().size(), 5u);
}

TEST_F(SceneFiles, ASceneThatCannotBeLoadedLeavesTheOldOneRunning) {
    engine::Engine e(dir_);
    auto s = std::make_unique<engine::Scene>("Old");
    // The reference outlives the move of s below, since moving the pointer hands over the scene
    // without relocating its objects. It is good while "Old" is loaded, so c is last read before
    // the switch to "Good".
    auto& c = s->create_object("A").add_component<CoreTestFields>();
    e.load_scene(std::move(s));
    e.frame(1 / 60.f);
    e.load_scene("Missing");
    e.frame(1 / 60.f);
    EXPECT_EQ(e.active_scene_name(), "Old");
    EXPECT_TRUE(c.is_enabled());
    // One for the frame before the request and one for the frame that met the failed load: the old
    // scene does not lose a frame over it.
    EXPECT_EQ(c.frames, 2);
    EXPECT_NE(e.last_load_error().find("Missing"), std::string::npos) << e.last_load_error();
    // The failed request is dropped, not kept for another try on the next frame.
    EXPECT_FALSE(e.load_pending());

    // Written after the engine was built, so the file has to be found when it is asked for.
    std::ofstream(dir_ / "scenes" / "Good.json") << R"({"objects": [{"id": "g"}]})";
    e.load_scene("Good");
    e.frame(1 / 60.f);
    EXPECT_EQ(e.active_scene_name(), "Good");
    // A load that succeeds clears the message left by the earlier failure.
    EXPECT_EQ(e.last_load_error(), "");
}

}  // namespace
