/*
 * Checks the path from on-screen controls to the player: PlayerUIController handlers raise events
 * on the EventManager hub, and PlayerUIManager turns them into kit input, zoom slider, scope,
 * health bar and ammunition text. The first two tests watch the controller alone through a
 * HubRecorder. The others share the PlayerHud fixture, whose scene is built in SetUp, may be given
 * a gun, and is then handed to the engine by start(). Whatever must be in place for the first
 * frame has to be set before that call; afterwards the tests reach the live components through the
 * fixture's raw pointers.
 */
#include "game/core/constants.h"
#include "game/core/event_manager.h"
#include "game/player/player_ui_controller.h"
#include "game/player/player_ui_manager.h"
#include "tests/game/player/hub_recorder.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"
#include "kit/weapons/weapon.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using game::EventManager;
using game::PlayerUIController;

namespace {

using player_test::HubRecorder;
constexpr float kFrame = 1 / 60.f;

TEST(PlayerUIController, EachHandlerRaisesItsOwnEventAndNothingElse) {
    // The controller below is a plain local on no scene object and no frame runs, so its per-frame
    // events cannot mix with those of the handlers.
    engine::Engine e(HUNT_TEST_DATA);
    PlayerUIController c;
    const std::vector<std::pair<void (PlayerUIController::*)(), std::string>> cases = {
        {&PlayerUIController::FirePressed, "FirePressed"},
        {&PlayerUIController::FireReleased, "FireReleased"},
        {&PlayerUIController::JumpPressed, "JumpPressed"},
        {&PlayerUIController::JumpUnPressed, "JumpUnPressed"},
        {&PlayerUIController::ZoomPressed, "ZoomPressed"},
        {&PlayerUIController::ZoomReleased, "ZoomReleased"},
        {&PlayerUIController::RunPressed, "RunPressed"},
        {&PlayerUIController::RunReleased, "RunReleased"},
        {&PlayerUIController::GunChangePressed, "GunChangePressed"},
        {&PlayerUIController::GunChangeReleased, "GunChangeReleased"},
        {&PlayerUIController::ZoomValueChange, "ZoomValueChange"},
    };
    for (const auto& [handler, event] : cases) {
        // A fresh recorder for each handler, so comparing the whole list also catches an extra
        // event or one raised twice.
        HubRecorder rec;
        (c.*handler)();
        EXPECT_EQ(rec.raised, std::vector<std::string>{event}) << event;
    }
    HubRecorder rec;
    // Reload takes an argument, so it stands outside the table: 1 and -1 raise nothing, only 0
    // raises the event.
    c.Reload(1);
    c.Reload(-1);
    EXPECT_TRUE(rec.raised.empty());
    c.Reload(0);
    EXPECT_EQ(rec.raised, std::vector<std::string>{"Reload"});
}

TEST(PlayerUIController, EveryFrameRaisesPlayerHealthThenAmmoCountEvenWithNoListener) {
    engine::Engine e(HUNT_TEST_DATA);
    auto scene = std::make_unique<engine::Scene>("T");
    scene->create_object("Controls").add_component<PlayerUIController>();
    e.load_scene(std::move(scene));
    e.frame(kFrame);  // nobody listens: nothing happens
    HubRecorder rec;
    e.frame(kFrame);
    e.frame(kFrame);
    // Two recorded frames give two pairs; the frame before the recorder existed leaves no trace.
    EXPECT_EQ(rec.raised, (std::vector<std::string>{"PlayerHealth", "AmmoCount", "PlayerHealth", "AmmoCount"}));
}

// The player HUD on a player with a gun in hand, as the hunt scene has them.
class PlayerHud : public test_support::GameTest {
protected:
    // Builds the scene without loading it, so a test can still add a gun or change a field before
    // any component starts.
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA);
        scene_ = std::make_unique<engine::Scene>("PlayerHud");
        auto& player = scene_->create_object("FPS Player");
        body = &player.add_component<kit::PlayerBody>();
        input = &player.add_component<kit::PlayerInput>();
        auto& hud = scene_->create_object("HUD");
        health = &scene_->create_object("Health", &hud).add_component<engine::Slider>();
        // The maximum is left unset because the manager takes it from the player's hit points.
        health->min_value = 0;
        ammo = &scene_->create_object("Ammo", &hud).add_component<engine::Text>();
        ammo->text = "-";
        scope = &scene_->create_object("Scope", &hud);
        scope->set_active(false);
        zoom = &scene_->create_object("ZoomSlider", &hud).add_component<engine::Slider>();
        zoom->min_value = 5;
        zoom->max_value = 30;
        auto& m = scene_->create_object("PlayerUI");
        manager = &m.add_component<game::PlayerUIManager>();
        manager->playerInputObject = &player;
        manager->playerHealthSlider = health;
        manager->ammoText = ammo;
        manager->ZoomImage = scope;
        manager->ZoomSlider = zoom;
        controls = &m.add_component<PlayerUIController>();
    }

    // A gun in hand: the object tagged "gun" with its model "Mesh" under the weapon's object.
    kit::Weapon& gun(bool crosshair, int rounds = 5, int carried_ammo = 20) {
        // Call before start(), which leaves scene_ empty. A false crosshair makes the weapon a
        // sniper for the HUD, with slider and scope; a true one leaves zooming to the kit. Only
        // this method sets mesh, so it stays null in a test without a gun.
        auto& g = scene_->create_object("Gun");
        auto& w = g.add_component<kit::Weapon>();
        w.show_aiming_crosshair = crosshair;
        w.bullets_left = rounds;
        w.ammo = carried_ammo;
        auto& view = scene_->create_object("View", &g);
        view.set_tag("gun");
        mesh = &scene_->create_object("Mesh", &g);
        return w;
    }
    void start() {
        // Gives the scene away, so this works once per test. The frame that follows lets the
        // components start and the HUD fill in.
        engine_->load_scene(std::move(scene_));
        engine_->frame(kFrame);
    }
    void step(int n = 1, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }

    // Owns the objects behind the pointers below until start() moves it into the engine; null from
    // then on.
    std::unique_ptr<engine::Scene> scene_;
    kit::PlayerBody* body = nullptr;
    kit::PlayerInput* input = nullptr;
    engine::Slider* health = nullptr;
    engine::Text* ammo = nullptr;
    engine::SceneObject* scope = nullptr;
    engine::Slider* zoom = nullptr;
    engine::SceneObject* mesh = nullptr;
    game::PlayerUIManager* manager = nullptr;
    PlayerUIController* controls = nullptr;
};

TEST_F(PlayerHud, ControlEventsBecomeTheKitsHeldInputs) {
    gun(true);
    start();
    PlayerUIController& c = *controls;
    struct Case {
        std::function<void()> press, release;
        // Flags are read as floats so that the wheel, which is a number, fits the same table;
        // pressed reads 1 and released 0.
        std::function<float()> read;
    };
    const std::vector<Case> cases = {
        {[&] { c.FirePressed(); }, [&] { c.FireReleased(); }, [&] { return float(input->fire_held); }},
        {[&] { c.RunPressed(); }, [&] { c.RunReleased(); }, [&] { return float(input->sprint_held); }},
        {[&] { c.JumpPressed(); }, [&] { c.JumpUnPressed(); }, [&] { return float(input->jump_pressed); }},
        {[&] { c.GunChangePressed(); }, [&] { c.GunChangeReleased(); }, [&] { return input->wheel; }},
        {[&] { c.ZoomPressed(); }, [&] { c.ZoomReleased(); }, [&] { return float(input->zoom_held); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        cases[i].press();
        // No frame has run since the press: the event reaches the input within the call.
        EXPECT_EQ(cases[i].read(), 1);
        step(2);  // a frame with a physics step has read it
        cases[i].release();
        EXPECT_EQ(cases[i].read(), 0);
        // Let go before any step read it, the flag stays held until one has.
        cases[i].press();
        // Press and release fall between two frames here. Clearing the flag at once would lose the
        // tap, so the release has to wait until a step has seen it.
        cases[i].release();
        EXPECT_EQ(cases[i].read(), 1);
        step(2);
        EXPECT_EQ(cases[i].read(), 0);
    }
    EXPECT_TRUE(engine::log::was_logged("Fire Button pressed"));
    EXPECT_TRUE(engine::log::was_logged("Fire Button released"));
}

TEST_F(PlayerHud, ReEnablingSubscribesEachHandlerOnceAndDisablingLeavesNone) {
    start();
    // Measured against the count after start rather than against zero, so other listeners of the
    // event would not matter.
    const std::size_t fire = EventManager::FirePressed.size();
    manager->set_enabled(false);
    EXPECT_EQ(EventManager::FirePressed.size(), fire - 1);
    for (const auto& n : EventManager::all()) EXPECT_FALSE(n.event->has_subscriber(manager)) << n.name;
    manager->set_enabled(true);
    int subscribed = 0;
    for (const auto& n : EventManager::all())
        for (const void* s : n.event->subscribers()) subscribed += s == manager;
    // The sum runs over all events, so a handler subscribed a second time on re-enabling would
    // raise it.
    EXPECT_EQ(subscribed, 13);
}

TEST_F(PlayerHud, SniperZoomShowsTheSliderThenTheScopeOnceTheKitReportsZoomed) {
    gun(false);
    start();
    // SetUp never hides the slider, so the manager has done it by the end of the first frame.
    EXPECT_FALSE(zoom->object().active_self());  // hidden until a sniper zooms

    controls->ZoomPressed();
    EXPECT_TRUE(input->zoom_held);
    EXPECT_TRUE(zoom->object().active_self());
    EXPECT_FALSE(scope->active_self());
    body->zoomed = true;  // the kit's view reaches the scope's field of view
    step(11);             // 0.183 s
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
    // 13 frames in all, 13 / 60 = 0.217 s, which is past the 0.2 s wait: the scope now takes the
    // place of the gun's model.
    step(2);
    EXPECT_TRUE(scope->active_self());
    EXPECT_FALSE(mesh->active_self());

    // Released while the kit still reports zoomed: the slider stays until a later release.
    controls->ZoomReleased();
    EXPECT_FALSE(input->zoom_held);
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
    EXPECT_TRUE(zoom->object().active_self());
    body->zoomed = false;
    // The release looks at the zoomed flag as it is at that moment, so the same call that kept the
    // slider a few lines up now hides it.
    controls->ZoomReleased();
    EXPECT_FALSE(zoom->object().active_self());
}

TEST_F(PlayerHud, ASniperZoomReleasedWithinTheFifthOfASecondStillShowsTheScopeWhenTheKitIsZoomed) {
    gun(false);
    start();
    controls->ZoomPressed();
    // 3 / 60 = 0.05 s into the wait. The 12 frames further down bring it to 0.25 s.
    step(3);
    body->zoomed = true;
    // Releasing does not cancel the wait; at its end the zoomed flag decides, not whether the
    // button is still held.
    controls->ZoomReleased();
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
    step(12);  // past 0.2 s after the press: the waiting routine still runs
    EXPECT_TRUE(scope->active_self());
    EXPECT_FALSE(mesh->active_self());
    // The next press and release put things back.
    body->zoomed = false;
    controls->ZoomPressed();
    controls->ZoomReleased();
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
    EXPECT_FALSE(zoom->object().active_self());
    step(15);  // that press's routine finds the kit not zoomed
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
}

TEST_F(PlayerHud, AReloadEndsTheSniperZoom) {
    kit::Weapon& w = gun(false, 2, 20);
    start();
    controls->ZoomPressed();
    body->zoomed = true;
    step(15);
    ASSERT_TRUE(scope->active_self());
    // Has to come before the reload: a zoom let go while the kit reports zoomed would leave the
    // slider showing.
    body->zoomed = false;  // the kit's view widens as the zoom is let go
    w.reload();
    // No frame runs between the reload and these checks, so the HUD is put back within the reload
    // call itself.
    EXPECT_TRUE(w.reloading());
    EXPECT_FALSE(input->zoom_held);
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
    EXPECT_FALSE(zoom->object().active_self());
}

TEST_F(PlayerHud, ZoomingAGunWithACrosshairOnlyHoldsTheKitsZoom) {
    gun(true);
    start();
    // Zoomed from the start and 20 frames (0.33 s) long: the conditions that bring up a sniper's
    // scope, so the crosshair alone makes the difference.
    body->zoomed = true;
    controls->ZoomPressed();
    step(20);
    EXPECT_TRUE(input->zoom_held);
    EXPECT_FALSE(zoom->object().active_self());
    EXPECT_FALSE(scope->active_self());
    EXPECT_TRUE(mesh->active_self());
    body->zoomed = false;
    controls->ZoomReleased();
    EXPECT_FALSE(input->zoom_held);
    EXPECT_FALSE(zoom->object().active_self());
    EXPECT_TRUE(mesh->active_self());
}

TEST_F(PlayerHud, TheZoomSliderWritesTheGunsFieldOfViewUnscaled) {
    kit::Weapon& w = gun(false);
    zoom->on_value_changed.push_back({});
    start();
    controls->ZoomPressed();
    zoom->value = 12.5f;
    controls->ZoomValueChange();
    // The slider runs from 5 to 30, and 12.5 arrives as it is, not as its share of the range,
    // (12.5 - 5) / 25 = 0.3.
    EXPECT_EQ(w.zoom_fov, 12.5f);
}

TEST_F(PlayerHud, TheHealthBarTakesItsMaximumFromThePlayerAndFailsTheLevelEveryFrameAtZero) {
    // Set before start(), since the bar's maximum is read from the hit points there; the later
    // drops must not shrink the bar.
    body->hit_points = 80;
    gun(true);
    HubRecorder rec;
    start();
    EXPECT_EQ(health->max_value, 80);
    body->hit_points = 0.01f;  // above 0, however little, is alive
    step(3);
    EXPECT_EQ(rec.count("GameFailed"), 0);
    EXPECT_FLOAT_EQ(health->value, 0.01f);

    body->hit_points = -5;  // clamped into the bar: 0
    step(3);
    EXPECT_EQ(health->value, 0);
    EXPECT_EQ(rec.count("GameFailed"), 3);  // every frame until the level marks itself failed
    // The hit points are still -5, so it is this flag that stops the event and keeps the count at
    // 3.
    game::Constants::GameFailed = true;
    step(3);
    EXPECT_EQ(rec.count("GameFailed"), 3);
}

TEST_F(PlayerHud, ABarWhoseMinimumIsAboveZeroNeverFailsTheLevel) {
    // Hit points of 0 are clamped up to 1. The failure check goes by the bar's value, not by the
    // hit points, so it never sees 0.
    health->min_value = 1;
    HubRecorder rec;
    start();
    body->hit_points = 0;
    step(5);
    EXPECT_EQ(health->value, 1);
    EXPECT_EQ(rec.count("GameFailed"), 0);
}

TEST_F(PlayerHud, TheAmmunitionTextShowsRoundsLeftOverAmmunitionAndKeepsItsTextWithoutAGun) {
    kit::Weapon& w = gun(true, 5, 20);
    start();
    EXPECT_EQ(ammo->text, "5/20");
    w.bullets_left = 0;
    w.ammo = 120;
    step();
    EXPECT_EQ(ammo->text, "0/120");
    w.object().set_active(false);  // no object tagged "gun" on screen
    step();
    EXPECT_EQ(ammo->text, "0/120");
    controls->ZoomPressed();  // and the gun handlers do no harm
    // Nothing is asserted after these calls: the handlers only have to get through without finding
    // a gun.
    controls->ZoomValueChange();
    controls->ZoomReleased();
    step();
}

}  // namespace
