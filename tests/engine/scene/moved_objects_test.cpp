#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names of the objects a take finds, in listing order.
std::vector<std::string> take(engine::Scene& scene) {
    std::vector<engine::SceneObject*> moved;
    scene.take_moved(moved);
    std::vector<std::string> names;
    for (engine::SceneObject* o : moved) names.push_back(o->name());
    return names;
}

TEST(MovedObjects, AWatchedObjectIsListedOnceForEachMoveOfItselfOrAnObjectAboveItOrOfItsLayer) {
    engine::Scene scene("T");
    engine::SceneObject& herd = scene.create_object("Herd");
    engine::SceneObject& deer = scene.create_object("Deer", &herd);
    engine::SceneObject& senses = scene.create_object("Senses", &deer);
    engine::SceneObject& rock = scene.create_object("Rock");
    senses.watch_moves(true);
    rock.watch_moves(true);
    EXPECT_TRUE(take(scene).empty());

    deer.transform().set_position({1, 0, 0});
    deer.transform().set_position({2, 0, 0});
    herd.transform().set_position({0, 0, 5});
    EXPECT_EQ(take(scene), std::vector<std::string>{"Senses"});
    EXPECT_TRUE(take(scene).empty());

    // Read in between and moved again: still listed, though the pose was clean once more.
    rock.transform().set_position({3, 0, 0});
    (void)rock.transform().position();
    rock.transform().set_position({4, 0, 0});
    senses.set_layer(21);
    senses.set_layer(21);
    EXPECT_EQ(take(scene), (std::vector<std::string>{"Rock", "Senses"}));

    // A pose left stale since the last take lists its object at the next move all the same.
    herd.transform().set_position({0, 0, 6});
    EXPECT_EQ(take(scene), std::vector<std::string>{"Senses"});
    herd.transform().set_position({0, 0, 7});
    EXPECT_EQ(take(scene), std::vector<std::string>{"Senses"});

    // Reparented: it stands somewhere else now.
    senses.set_parent(&rock, false);
    EXPECT_EQ(take(scene), std::vector<std::string>{"Senses"});

    senses.watch_moves(false);
    rock.watch_moves(false);
    rock.transform().set_position({9, 0, 0});
    EXPECT_TRUE(take(scene).empty());
}

}  // namespace
