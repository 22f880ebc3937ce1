// Scene files that would exhaust the loader: nesting deep enough to overflow the stack in
// the copies and merges, templates that multiply into millions of objects, and long
// parent chains. Each is refused whole with a message, or loads, never crashes.
#include "engine/app/json_limits.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Arrays inside each other, `depth` levels.
std::string arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

class SceneLimits : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_terminal(false);
        dir_ = fs::temp_directory_path() /
               ("hunt_scene_limits_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "templates" / "limits");
        fs::create_directories(dir_ / "scenes");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const fs::path& file, const std::string& text) { std::ofstream(dir_ / file, std::ios::binary) << text; }

    fs::path dir_;
};

TEST_F(SceneLimits, NestingPastTheLimitInAFieldPositionOrOverrideIsRefusedWholeNamingTheFile) {
    // The scene's own nesting around a value: {"objects": [{"components": [{"fields": {"x": ...
    const int deep = 100000;
    write("templates/limits/deep_field.json",
          R"({"objects": [{"id": "r", "components": [{"type": "Text", "fields": {"text": )" + arrays(deep) + "}}]}]}");
    struct Case {
        const char* what;
        std::string text;
        std::string message_has;
    };
    const Case cases[] = {
        {"a field",
         R"({"objects": [{"id": "a", "components": [{"type": "Text", "fields": {"text": )" + arrays(deep) + "}}]}]}",
         "deep.json: arrays or objects nest deeper than 64 levels"},
        {"a position", R"({"objects": [{"id": "a", "position": )" + arrays(deep) + "}]}",
         "deep.json: arrays or objects nest deeper than 64 levels"},
        {"overrides",
         R"({"objects": [{"id": "a", "template": "limits/deep_field", "overrides": {"Text": {"text": )" + arrays(deep) +
             "}}}]}",
         "deep.json: arrays or objects nest deeper than 64 levels"},
        {"a template's field", R"({"objects": [{"id": "a", "template": "limits/deep_field"}]})",
         "deep_field.json: arrays or objects nest deeper than 64 levels"},
    };
    engine::SceneLoader loader(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SceneLoader::Result r = loader.load_text(c.text, "T", "deep.json");
        EXPECT_EQ(r.scene, nullptr);
        EXPECT_NE(r.error.find(c.message_has), std::string::npos) << r.error;
    }
    // A scene file read by name takes the same way.
    write("scenes/Deep.json", cases[1].text);
    engine::SceneLoader::Result r = loader.load_scene("Deep");
    EXPECT_EQ(r.scene, nullptr);
    EXPECT_NE(r.error.find("Deep.json: arrays or objects nest deeper than 64 levels"), std::string::npos) << r.error;
}

TEST_F(SceneLimits, NestingAtTheLimitIsJudgedByTheFieldsNotRefusedForItsDepth) {
    // {"objects": [{"position": ...}]} is three levels; the position brings the rest.
    engine::SceneLoader loader(dir_);
    const auto at = loader.load_text(
        R"({"objects": [{"id": "a", "position": )" + arrays(engine::kMaxJsonDepth - 3) + "}]}", "T", "limit.json");
    EXPECT_EQ(at.scene, nullptr);
    EXPECT_NE(at.error.find("'a': \"position\""), std::string::npos) << at.error;
    const auto past = loader.load_text(
        R"({"objects": [{"id": "a", "position": )" + arrays(engine::kMaxJsonDepth - 2) + "}]}", "T", "limit.json");
    EXPECT_NE(past.error.find("nest deeper than 64 levels"), std::string::npos) << past.error;
}

TEST_F(SceneLimits, TemplatesThatMultiplyPastTheObjectLimitAreRefusedWithAMessage) {
    // Seven levels of ten children: a few KB asking for ten million objects.
    for (int level = 0; level < 7; ++level) {
        std::string text = R"({"objects": [{"id": "r"})";
        for (int k = 0; k < 10; ++k)
            text += R"(, {"id": "c)" + std::to_string(k) + R"(", "parent": "r", "template": "limits/t)" +
                    std::to_string(level + 1) + R"("})";
        write("templates/limits/t" + std::to_string(level) + ".json", text + "]}");
    }
    write("templates/limits/t7.json", R"({"objects": [{"id": "leaf"}]})");
    engine::SceneLoader loader(dir_);
    const auto r = loader.load_text(R"({"objects": [{"id": "forest", "template": "limits/t0"}]})", "T", "forest.json");
    EXPECT_EQ(r.scene, nullptr);
    EXPECT_NE(r.error.find("makes more than 100000 objects"), std::string::npos) << r.error;
    // Three levels (1,111 objects) is an ordinary instance.
    const auto small =
        loader.load_text(R"({"objects": [{"id": "grove", "template": "limits/t4"}]})", "T", "grove.json");
    ASSERT_NE(small.scene, nullptr) << small.error;
    EXPECT_EQ(small.scene->objects().size(), 1111u);
}

TEST_F(SceneLimits, ALongParentChainLoadsAndALoopAtItsEndIsFound) {
    const int length = 16000;
    std::string chain = R"({"objects": [{"id": "o0"})";
    for (int i = 1; i < length; ++i)
        chain += R"(, {"id": "o)" + std::to_string(i) + R"(", "parent": "o)" + std::to_string(i - 1) + R"("})";
    engine::SceneLoader loader(dir_);
    const auto r = loader.load_text(chain + "]}", "T", "chain.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    EXPECT_EQ(r.scene->objects().size(), static_cast<std::size_t>(length));
    // The first object's parent made the last one: the whole chain is one loop.
    std::string loop = chain;
    loop.replace(loop.find(R"({"id": "o0"})"), 12, R"({"id": "o0", "parent": "o15999"})");
    const auto looped = loader.load_text(loop + "]}", "T", "loop.json");
    EXPECT_EQ(looped.scene, nullptr);
    EXPECT_NE(looped.error.find("its parents form a loop"), std::string::npos) << looped.error;
}

TEST_F(SceneLimits, AChainOfAsManyObjectsAsAFileMayMakeComesToLifeMovesAndEnds) {
    // As deep as the object limit allows: every walk of the hierarchy (bringing it to
    // life, activation, poses, the end of the scene) goes without recursion.
    const int length = static_cast<int>(engine::SceneLoader::kMaxObjects);
    std::string chain = R"({"objects": [{"id": "o0"})";
    for (int i = 1; i < length; ++i)
        chain += R"(, {"id": "o)" + std::to_string(i) + R"(", "parent": "o)" + std::to_string(i - 1) +
                 R"(", "position": [0, 1, 0]})";
    engine::Engine e(dir_);
    auto r = e.loader().load_text(chain + "]}", "Chain", "chain.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    e.load_scene(std::move(r.scene));
    e.frame(1 / 60.f);
    engine::SceneObject* top = e.scene().roots().front();
    engine::SceneObject* deepest = e.scene().objects().back().get();
    EXPECT_TRUE(deepest->active_in_hierarchy());
    top->transform().set_local_position({5, 0, 0});
    EXPECT_EQ(deepest->transform().position(), glm::vec3(5, static_cast<float>(length - 1), 0));
    top->set_active(false);
    EXPECT_FALSE(deepest->active_in_hierarchy());
    top->set_active(true);
    EXPECT_TRUE(deepest->active_in_hierarchy());
    e.load_scene(std::make_unique<engine::Scene>("Empty"));
    e.frame(1 / 60.f);
    EXPECT_EQ(e.active_scene_name(), "Empty");
}

}  // namespace
