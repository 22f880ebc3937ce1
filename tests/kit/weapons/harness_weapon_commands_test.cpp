// The harness's commands that drive the player and its gun: look, move, damage and hit.
#include "frontend/harness.h"
#include "tests/kit/weapons/weapon_rig.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using weapon_test::WeaponRig;

class HarnessWeaponCommands : public WeaponRig {
protected:
    // Runs the script's lines against the running scene; returns the exit code.
    int run(const std::string& script) {
        std::vector<frontend::Command> commands;
        std::string error;
        EXPECT_TRUE(frontend::parse_script(script, commands, error)) << error;
        // The fixture's stream is emptied before each script, so a search for a message can't find
        // one left by an earlier run.
        out_.str("");
        // The harness is new for each script but the engine is the fixture's, so whatever a script
        // does to the scene is still there for the next one.
        frontend::Harness h(e_, weapon_test::kFrame, out_);
        return h.run(commands);
    }
    std::ostringstream out_;
};

TEST_F(HarnessWeaponCommands, LookFeedsOneFrameAndMoveIsHeld) {
    gun("Rifle");
    start();
    ASSERT_EQ(run("look 3 -4\nmove 0.5 1"), frontend::kScriptPassed);
    // No frame has run since the command, so the look is still waiting in the input. The frame run
    // below uses it up, while the move stays set.
    EXPECT_EQ(input_->look, glm::vec2(3, -4));
    EXPECT_EQ(input_->move, glm::vec2(0.5f, 1));
    ASSERT_EQ(run("frames 1"), frontend::kScriptPassed);
    EXPECT_EQ(input_->look, glm::vec2(0)) << "the look input is the next frame's only";
    EXPECT_EQ(input_->move, glm::vec2(0.5f, 1));
}

TEST_F(HarnessWeaponCommands, DamageGoesThroughThePlayersDamageOperation) {
    gun("Rifle");
    start();
    ASSERT_EQ(run("damage 30\ndamage 25.5"), frontend::kScriptPassed);
    // 100 - 30 - 25.5 = 44.5, so both commands took off their full amounts.
    EXPECT_FLOAT_EQ(body_->hit_points, 44.5f);
    body_->invulnerable = true;
    ASSERT_EQ(run("damage 30"), frontend::kScriptPassed);
    EXPECT_FLOAT_EQ(body_->hit_points, 44.5f) << "the operation's own rules apply";
}

TEST_F(HarnessWeaponCommands, HitChoosesItsObjectOnceAndSendsEachHitThroughTheGunsHitStep) {
    gun("Rifle").damage = 99;
    auto animal = [&](const std::string& name, glm::vec3 at, bool counts) -> engine::SceneObject& {
        engine::SceneObject& o = scene_->create_object(name);
        o.set_tag("Animal");
        o.transform().set_position(at);
        o.add_component<engine::SphereCollider>();
        // The mark goes into the name itself, where the counting rule below looks for it. That is
        // why the cases take the names from the objects instead of writing "Rabbit".
        if (!counts) o.set_name(name + " (not counted)");
        return o;
    };
    engine::SceneObject& near_rabbit = animal("Rabbit", {0, 0, 5}, false);
    engine::SceneObject& far_deer = animal("Deer", {0, 0, 30}, true);
    engine::SceneObject& rock = scene_->create_object("Rock");
    rock.transform().set_position({3, 0, 3});
    std::vector<std::string> reached;
    int life = 4;
    rules_->on_animal_hit = [&](engine::SceneObject& a, const engine::RaycastHit& h) {
        reached.push_back(a.name());
        // A hit made by the command has no ray behind it: its point is the animal's own position
        // and its normal points straight up.
        EXPECT_EQ(h.point, a.transform().position());
        EXPECT_EQ(h.normal, glm::vec3(0, 1, 0));
        // With a life of 4 the first two hits count (4, 2, 0) and the third is refused. It is
        // recorded in reached before that, so "hit @target 3" still has to list the deer three
        // times.
        if (life <= 0) return false;  // dying; the same animal keeps getting the hits
        life -= 2;
        return true;
    };
    rules_->on_counts_for_target = [](engine::SceneObject& a) {
        return a.name().find("not counted") == std::string::npos;
    };
    // start() moves the scene into the engine and leaves scene_ empty, so all objects are made
    // before it. The references to them stay good, as the running scene still holds them.
    start();

    struct Case {
        std::string script;
        std::vector<std::string> reached;
    };
    const std::string rabbit = near_rabbit.name(), deer = far_deer.name();
    // @animal takes the rabbit at 5 m, the nearer one, though it doesn't count. @target passes it
    // over for the deer at 30 m. A count of 0 passes but sends nothing.
    for (const Case& c : {Case{"hit @animal", {rabbit}}, Case{"hit @target 3", {deer, deer, deer}},
                          Case{"hit Deer 2", {deer, deer}}, Case{"hit Rock 0", {}}}) {
        SCOPED_TRACE(c.script);
        reached.clear();
        life = 4;
        ASSERT_EQ(run(c.script), frontend::kScriptPassed) << out_.str();
        EXPECT_EQ(reached, c.reached);
    }
    // The effects list is shared by the whole program, so it is emptied for the count below to
    // hold just the rock's two hits.
    kit::Effects::instance().clear();
    ASSERT_EQ(run("hit Rock 2"), frontend::kScriptPassed);
    EXPECT_EQ(kit::Effects::instance().added(kit::EffectKind::Surface), 2u);
    EXPECT_EQ(reached, std::vector<std::string>{}) << "from the last case: a rock is no animal";
}

TEST_F(HarnessWeaponCommands, CommandsWithNothingToDriveCannotRun) {
    struct Case {
        std::string script;
        std::string says;
    };
    // A scene with a player but no gun and no animal, then one with nothing at all.
    start();
    for (const Case& c : {Case{"hit @animal", "no weapon in hand"}, Case{"hit Nobody", "no weapon in hand"}}) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), frontend::kScriptCannotRun);
        EXPECT_NE(out_.str().find(c.says), std::string::npos) << out_.str();
    }
    // The first scene went to the engine with start(), so a new layout is needed before a gun can
    // be added. With a gun in hand the command gets past that check and fails on its target
    // instead.
    new_scene();
    gun("Rifle");
    start();
    for (const Case& c :
         {Case{"hit @animal", "no active animal"}, Case{"hit @target", "counts towards the kill target"},
          Case{"hit Nobody", "no active object named 'Nobody'"}, Case{"hit Rock -1", "must not be negative"}}) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), frontend::kScriptCannotRun);
        EXPECT_NE(out_.str().find(c.says), std::string::npos) << out_.str();
    }
    // This scene is loaded directly, not through start(), because it has none of the rig's layout.
    // The fixture's pointers to the player are not used from here on.
    e_.load_scene(std::make_unique<engine::Scene>("Empty"));
    e_.frame(weapon_test::kFrame);
    for (const Case& c : {Case{"look 1 1", "no enabled PlayerInput"}, Case{"move 1 1", "no enabled PlayerInput"},
                          Case{"damage 5", "no enabled PlayerBody"}, Case{"hit @animal", "no weapon in hand"}}) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), frontend::kScriptCannotRun);
        EXPECT_NE(out_.str().find(c.says), std::string::npos) << out_.str();
    }
}

}  // namespace
