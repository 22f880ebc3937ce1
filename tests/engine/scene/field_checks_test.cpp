/*
 * Loads small scenes from JSON text and checks that the requirements and ranges declared with a
 * component's fields are enforced by the loader. A broken one gives no scene and an error naming
 * the place; a valid one gives a scene whose values can be read back. Two component types, one
 * inheriting the other's declarations, and one template written to a temporary directory serve all
 * the tests. The fixture must write the template before a loader instantiates it.
 */
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A component that cannot work without a target and its markers, and whose numbers have
// ranges; `spare` may stay unset.
class CoreTestChecked : public engine::Component {
public:
    // Starts out null, so a scene that leaves it out fails the check instead of running without a
    // target.
    engine::SceneObject* target = nullptr;
    std::vector<engine::SceneObject*> markers;
    engine::SceneObject* spare = nullptr;
    float speed = 1;            // m/s, at least 0
    float chance = 0.5f;        // 0 to 1
    int count = 0;              // at most 10
    std::vector<int> prices{};  // each at least 0
};
// The limits live in this declaration, not in the members, so code that assigns a member directly
// is not held to them here. On a vector, required() asks for at least one entry and no null among
// them, and at_least() applies to each entry.
HUNT_COMPONENT(CoreTestChecked, HUNT_FIELD(target).required(), HUNT_FIELD(markers).required(), HUNT_FIELD(spare),
               HUNT_FIELD(speed).at_least(0), HUNT_FIELD(chance).range(0, 1), HUNT_FIELD(count).at_most(10),
               HUNT_FIELD(prices).at_least(0));

// Declares nothing itself: its base's checks hold for it too.
class CoreTestCheckedChild : public CoreTestChecked {};
// Registered under its own name because a scene names a component by its type; HUNT_BASE brings in
// the fields together with their limits.
HUNT_COMPONENT(CoreTestCheckedChild, HUNT_BASE(CoreTestChecked));

// A template whose root leaves its required target to the instance.
class FieldChecks : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        // The running test's name is part of the path, so tests of this fixture do not share a
        // directory.
        dir_ = fs::temp_directory_path() /
               ("hunt_field_checks_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "templates" / "core_test");
        // Scenes refer to this file as "core_test/guard". Its marker names the template's own
        // child, while `target` is missing on purpose for the instance to supply. The temporary
        // stream closes at the end of the statement, so the text is on disk before a test reads
        // it.
        std::ofstream(dir_ / "templates" / "core_test" / "guard.json") << R"({"objects": [
            {"id": "guard", "components": [{"type": "CoreTestChecked", "fields": {"markers": ["post"]}}]},
            {"id": "post", "parent": "guard"}
        ]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A scene of a marker object "m" and one object "a" with a CoreTestChecked whose fields
    // are the ones given after the always-valid target and markers.
    static std::string scene_with(const std::string& fields, const char* type = "CoreTestChecked") {
        // `fields` goes in verbatim between the braces, so a caller that wants a valid target and
        // markers passes them itself, as the tests do with `ok`.
        return std::string(R"({"objects": [{"id": "m"}, {"id": "a", "components": [{"type": ")") + type +
               R"(", "fields": {)" + fields + "}}]}]}";
    }

    fs::path dir_;
};

TEST_F(FieldChecks, ASceneBreakingADeclaredRequirementOrRangeIsRejectedNamingFileObjectAndField) {
    struct Case {
        const char* what;
        std::string text;
        // Each part is searched for separately, so the wording between the parts is free to
        // change.
        std::vector<std::string> message_has;  // besides the file label
    };
    // A valid start to which a case appends one bad field, leaving that field as the sole reason
    // for the refusal.
    const std::string ok = R"("target": "m", "markers": ["m"])";
    // Element numbers count from 0: in [5, 0, -2] the 0 sits on the bound and passes, and -2 is
    // reported as element 2. For a template instance the message must name the instance's id,
    // "g1". An override replaces an array whole, so "markers": [] removes the entry the template
    // gave.
    const Case cases[] = {
        {"a required reference left out",
         scene_with(R"("markers": ["m"])"),
         {"object 'a'", "component 'CoreTestChecked'", "field 'target'", "required reference is not set"}},
        {"a required reference given null",
         scene_with(R"("target": null, "markers": ["m"])"),
         {"object 'a'", "field 'target'", "not set"}},
        {"a required array left empty",
         scene_with(R"("target": "m", "markers": [])"),
         {"object 'a'", "field 'markers'", "required array is empty"}},
        {"a required array with a null entry",
         scene_with(R"("target": "m", "markers": ["m", null])"),
         {"object 'a'", "field 'markers'", "element 1", "not set"}},
        {"a number below its least value",
         scene_with(ok + R"(, "speed": -0.5)"),
         {"object 'a'", "field 'speed'", "at least 0, found -0.5"}},
        {"a number above a closed range",
         scene_with(ok + R"(, "chance": 1.5)"),
         {"field 'chance'", "from 0 to 1, found 1.5"}},
        {"a float prints as the float it is", scene_with(ok + R"(, "chance": -0.1)"), {"found -0.1"}},
        {"an integer above its greatest value",
         scene_with(ok + R"(, "count": 11)"),
         {"field 'count'", "at most 10, found 11"}},
        {"an array entry out of range",
         scene_with(ok + R"(, "prices": [5, 0, -2])"),
         {"field 'prices'", "element 2", "at least 0, found -2"}},
        {"a derived type breaking its base's declaration",
         scene_with(R"("markers": ["m"])", "CoreTestCheckedChild"),
         {"component 'CoreTestCheckedChild'", "field 'target'"}},
        {"a template instance that does not give what the template leaves out",
         R"({"objects": [{"id": "g1", "template": "core_test/guard"}]})",
         {"object 'g1'", "field 'target'", "not set"}},
        {"an override that takes a template's required entry away",
         R"({"objects": [{"id": "m"}, {"id": "g1", "template": "core_test/guard",
                          "overrides": {"CoreTestChecked": {"target": "m", "markers": []}}}]})",
         {"object 'g1'", "field 'markers'", "empty"}},
        {"an override out of range",
         R"({"objects": [{"id": "m"}, {"id": "g1", "template": "core_test/guard",
                          "overrides": {"CoreTestChecked": {"target": "m", "speed": -3}}}]})",
         {"object 'g1'", "field 'speed'", "found -3"}},
    };
    engine::SceneLoader loader(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is a label for messages; no file of that name is written, as the text
        // is passed directly.
        engine::SceneLoader::Result r = loader.load_text(c.text, "T", "bad.json");
        // A failed load hands back no scene at all, not one with the bad field left at its
        // default.
        EXPECT_EQ(r.scene, nullptr);
        EXPECT_NE(r.error.find("bad.json"), std::string::npos) << r.error;
        for (const std::string& part : c.message_has) EXPECT_NE(r.error.find(part), std::string::npos) << r.error;
    }
}

TEST_F(FieldChecks, BoundsAreInclusiveOptionalFieldsMayStayUnsetAndOverridesCountBeforeTheCheck) {
    engine::SceneLoader loader(dir_);
    // The values sit right on their bounds: speed 0, chance 0 and 1, count 10, and a price of 0.
    // The count of -5 passes because that field has no lower limit. "g1" passes only if its
    // override is applied before the check, since the template alone has no target.
    engine::SceneLoader::Result r = loader.load_text(R"({"objects": [
        {"id": "m"},
        {"id": "low", "components": [{"type": "CoreTestChecked", "fields": {"target": "m", "markers": ["m"],
            "speed": 0, "chance": 0, "count": -5, "prices": [0, 7]}}]},
        {"id": "high", "components": [{"type": "CoreTestCheckedChild", "fields": {"target": "m", "markers": ["m"],
            "chance": 1, "count": 10}}]},
        {"id": "g1", "template": "core_test/guard", "overrides": {"CoreTestChecked": {"target": "m"}}}
    ]})",
                                                     "T", "good.json");
    // Stops the test here on failure, since the lines below dereference the scene.
    ASSERT_NE(r.scene, nullptr) << r.error;
    auto* low = r.scene->find("low")->get_component<CoreTestChecked>();
    EXPECT_EQ(low->spare, nullptr);
    EXPECT_EQ(low->count, -5);
    auto* guard = r.scene->find("g1")->get_component<CoreTestChecked>();
    EXPECT_EQ(guard->target, r.scene->find("m"));
    // The override gave just `target`, so the markers still come from the template and refer to
    // the object named "post".
    ASSERT_EQ(guard->markers.size(), 1u);
    EXPECT_EQ(guard->markers[0]->name(), "post");
}

TEST_F(FieldChecks, AnInstanceMadeWhileTheSceneRunsIsCheckedAndTakenBackWhole) {
    engine::SceneLoader loader(dir_);
    engine::SceneLoader::Result r = loader.load_text(R"({"objects": [{"id": "m"}]})", "T", "good.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    const std::size_t before = r.scene->objects().size();
    std::string error;
    // No override can be given here, so the template's missing target makes the check fail after
    // the objects have been described; the error names the template in place of a scene file.
    EXPECT_EQ(loader.instantiate(*r.scene, "core_test/guard", nullptr, &error), nullptr);
    EXPECT_NE(error.find("core_test/guard"), std::string::npos) << error;
    EXPECT_NE(error.find("field 'target'"), std::string::npos) << error;
    std::size_t left = 0;
    // Objects taken back may still be in the scene's list, marked as destroyed, so the living ones
    // are counted instead of comparing sizes.
    for (const auto& o : r.scene->objects()) left += o->is_destroyed() ? 0 : 1;
    EXPECT_EQ(left, before);
}

}  // namespace
