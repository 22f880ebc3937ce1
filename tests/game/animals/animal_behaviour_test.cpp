/*
 * Checks which behaviour a lookup from one object of an animal ends at, and whether that animal
 * counts as dying or absent. The first test builds a two-level root and child for each row of a
 * table and compares the lookup's result with the component it put there. The second loads the
 * animal templates from the assets folder into one scene and walks every root's whole tree. Both
 * load the scene and run one frame before asking, and both compare addresses of flags, not their
 * values.
 */
#include "game/animals/animal_behaviour.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "game/animals/animal_ai.h"
#include "game/animals/animal_ai_collider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using game::AnimalAi;
using game::AnimalAiCollider;

namespace {

// Which behaviour components a case puts on one object; Both puts the two kinds side by side.
enum class Kind { None, Trigger, Distance, Both };

TEST(AnimalBehaviour, IsTheOneOnTheNearestObjectUpTheHierarchyTheTriggerDrivenKindWhenBoth) {
    struct Case {
        const char* what;
        Kind on_root;
        Kind on_child;
        bool dying;            // the root's behaviours are dying
        const char* expected;  // "trigger", "distance" or "" for none, seen from the child
    };
    // Nearness wins over kind: with Trigger on the root and Distance on the child, the child's
    // lookup must give "distance". The preference for the trigger-driven kind counts only between
    // two on the same object.
    const std::vector<Case> cases = {
        {"trigger-driven on the animal", Kind::Trigger, Kind::None, false, "trigger"},
        {"distance-driven on the animal", Kind::Distance, Kind::None, false, "distance"},
        {"both on the animal", Kind::Both, Kind::None, false, "trigger"},
        {"a dying animal", Kind::Distance, Kind::None, true, "distance"},
        {"the child's own before the animal's", Kind::Trigger, Kind::Distance, false, "distance"},
        {"the child's own, the other way round", Kind::Distance, Kind::Trigger, false, "trigger"},
        {"no animal at all", Kind::None, Kind::None, false, ""},
    };
    engine::log::set_terminal(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine e;
        auto scene = std::make_unique<engine::Scene>("T");
        engine::SceneObject& root = scene->create_object("Animal");
        engine::SceneObject& child = scene->create_object("Body", &root);
        auto add = [&](engine::SceneObject& o, Kind k) {
            if (k == Kind::Trigger || k == Kind::Both) o.add_component<AnimalAiCollider>().animalDie = c.dying;
            if (k == Kind::Distance || k == Kind::Both) o.add_component<AnimalAi>().animalDie = c.dying;
        };
        add(root, c.on_root);
        add(child, c.on_child);
        e.load_scene(std::move(scene));
        e.frame(0.02f);

        const game::AnimalBehaviour found = game::animal_behaviour(child);
        // A child with a behaviour of its own hides the root's, so the expected component is taken
        // from the child whenever the case gave it one.
        const engine::SceneObject& holder = c.on_child != Kind::None ? child : root;
        if (std::string(c.expected) == "trigger") {
            auto* ai = holder.get_component<AnimalAiCollider>();
            // Both kinds have flags of these names, often with equal values, so only the address
            // tells which component was found.
            EXPECT_EQ(found.hitted, &ai->hitted);
            EXPECT_EQ(found.animalDie, &ai->animalDie);
        } else if (std::string(c.expected) == "distance") {
            auto* ai = holder.get_component<AnimalAi>();
            EXPECT_EQ(found.hitted, &ai->hitted);
            EXPECT_EQ(found.animalDie, &ai->animalDie);
        } else {
            EXPECT_FALSE(found);
        }
        // A dying animal is still found, so the lookup alone does not mean alive: the "a dying
        // animal" row has found true and living false.
        const bool living = found && !c.dying;
        EXPECT_EQ(game::dying_or_no_animal(child), !living);
        // The root is asked separately, since the lookup goes upwards and a behaviour on the child
        // does not count for it.
        EXPECT_EQ(game::dying_or_no_animal(root), c.on_root == Kind::None || c.dying);
    }
}

// The shipped animals: whatever part of one a shot lands on leads to the behaviour on its
// root, the trigger-driven kind on every animal but the stalking wolf.
TEST(AnimalBehaviour, EveryPartOfEveryShippedAnimalLeadsToTheBehaviourOnItsRoot) {
    engine::log::set_terminal(false);
    engine::Engine e(HUNT_ASSETS);
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(HUNT_ASSETS) / "templates/animals"))
        names.push_back(f.path().stem().string());
    // Without a lower bound, an almost empty folder would let the loops below pass with little
    // checked.
    ASSERT_GE(names.size(), 8u);
    std::string objects;
    // Each file name serves as both id and template, and the animals stand 10 apart along x: the
    // third gets [20, 0, 50].
    for (std::size_t i = 0; i < names.size(); ++i)
        objects += (i ? "," : "") + std::string(R"({"id": ")") + names[i] + R"(", "template": "animals/)" + names[i] +
                   R"(", "position": [)" + std::to_string(10 * i) + ", 0, 50]}";
    auto loaded = e.loader().load_text(R"({"objects": [)" + objects + "]}", "T", "t.json");
    ASSERT_TRUE(loaded.scene) << loaded.error;
    e.load_scene(std::move(loaded.scene));
    e.frame(0.02f);

    std::size_t animals = 0;
    for (engine::SceneObject* o : e.scene().find_all_with_tag("Animal")) {
        // Tagged objects below a parent are reached by the walk from their root and must not add
        // to the count.
        if (o->parent()) continue;
        ++animals;
        SCOPED_TRACE(o->name());
        auto* trigger_driven = o->get_component<AnimalAiCollider>();
        auto* distance_driven = o->get_component<AnimalAi>();
        ASSERT_TRUE(trigger_driven || distance_driven);
        engine::WakeFlag* expected = trigger_driven ? &trigger_driven->animalDie : &distance_driven->animalDie;
        // A std::function, because the lambda has to call itself by name for the children.
        std::function<void(const engine::SceneObject&)> check = [&](const engine::SceneObject& part) {
            EXPECT_EQ(game::animal_behaviour(part).animalDie, expected) << part.name();
            EXPECT_FALSE(game::dying_or_no_animal(part)) << part.name();
            for (const engine::SceneObject* child : part.children()) check(*child);
        };
        check(*o);
    }
    // Catches a template whose root lacks the "Animal" tag, which the loop would otherwise pass
    // over silently.
    EXPECT_EQ(animals, names.size());
}

}  // namespace
