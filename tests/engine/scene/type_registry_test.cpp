/*
 * Registers one test component under scene names that differ from its C++ names, then checks the
 * binding from two sides. The type info is asked for members directly, and scenes are loaded from
 * JSON text that uses those names as a field key and as a button's handler. The same text builder
 * serves the accepted and the refused scenes, so they differ in a single name.
 */
#include "engine/scene/type_registry.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

// Members whose scene names differ from their C++ names.
class CoreTestRenamed : public engine::Component {
public:
    engine::SceneObject* exitDialogue = nullptr;
    static inline int sharedCount = 0;
    int shows = 0;
    void ExitShow() { ++shows; }
};
HUNT_COMPONENT(CoreTestRenamed, HUNT_FIELD_NAMED(exitDialogue, "_exitDialogue"),
               HUNT_STATIC_FIELD_NAMED(sharedCount, "Shared_count"), HUNT_HANDLER_NAMED(ExitShow, "Exit_show"));

// A scene whose manager sets `field` to the dialogue and whose button calls `handler`.
std::string menu_scene(const std::string& field, const std::string& handler) {
    // Objects refer to each other by id here, so the field's value "dialogue" means the first
    // object, and the loader turns it into a SceneObject pointer.
    return R"({"objects": [{"id": "dialogue", "name": "Dialogue"},
        {"id": "manager", "components": [{"type": "CoreTestRenamed", "fields": {")" +
           field + R"(": "dialogue"}}]},
        {"id": "exit", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "manager", "component": "CoreTestRenamed", "handler": ")" +
           handler + R"("}]}}]}]})";
}

TEST(TypeRegistry, AMemberBoundUnderAnotherNameIsKnownByThatNameAlone) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_TEST_DATA);
    const engine::TypeInfo& info = engine::type_of<CoreTestRenamed>();
    EXPECT_NE(info.field("_exitDialogue"), nullptr);
    EXPECT_EQ(info.field("exitDialogue"), nullptr);
    EXPECT_NE(info.handler("Exit_show"), nullptr);
    EXPECT_EQ(info.handler("ExitShow"), nullptr);
    ASSERT_NE(info.static_field("Shared_count"), nullptr);
    EXPECT_EQ(info.static_field("sharedCount"), nullptr);
    // Written through C++ and read through the binding, so the getter must read the live variable
    // and not a value taken at registration.
    CoreTestRenamed::sharedCount = 3;
    EXPECT_EQ(info.static_field("Shared_count")->get(), nlohmann::json(3));

    // Scene data sets the field and binds the handler by the scene names.
    engine::SceneLoader::Result ok = e.loader().load_text(menu_scene("_exitDialogue", "Exit_show"), "T", "menu.json");
    ASSERT_NE(ok.scene, nullptr) << ok.error;
    auto* manager = ok.scene->find_component<CoreTestRenamed>(true);
    ASSERT_NE(manager, nullptr);
    // The lookup goes by the object's name, "Dialogue", while the scene text gave its id.
    EXPECT_EQ(manager->exitDialogue, ok.scene->find("Dialogue", true));
    ok.scene->find_component<engine::Button>(true)->on_click.at(0).invoke();
    EXPECT_EQ(manager->shows, 1);

    // The C++ names are no scene names.
    struct Refused {
        const char* field;
        const char* handler;
        const char* message_has;
    };
    // Each case spoils one name and keeps the other valid, so the expected message can only come
    // from the spoiled one.
    for (const Refused& c : {Refused{"exitDialogue", "Exit_show", "field 'exitDialogue' is unknown"},
                             Refused{"_exitDialogue", "ExitShow", "has no handler 'ExitShow'"}}) {
        SCOPED_TRACE(c.message_has);
        engine::SceneLoader::Result r = e.loader().load_text(menu_scene(c.field, c.handler), "T", "menu.json");
        EXPECT_EQ(r.scene, nullptr);
        EXPECT_NE(r.error.find(c.message_has), std::string::npos) << r.error;
    }
}

}  // namespace
