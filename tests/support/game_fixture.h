// The process-wide state of the game and the engine, put back in one place for tests.
// Some state outlives a scene and an engine: the game's constants, the advertising facade
// and its networks (with the presenter and the journal), the virtual axes, the canvas's
// screen size, the settings, the random source, the log's capture, the quit request and the
// headless flag. A test that plays the game starts from all of them as a fresh process has
// them (the log's terminal off), and leaves them so for the next test in the process.
//
// GameTest is the base of a fixture: the reset in SetUp and TearDown, and the test's one
// engine on a data folder, with a first scene when one is named. SharedState is the same
// reset as an object, for a TEST body or a helper that is no fixture (HuntLevel): it resets
// when made and when it goes, so make it before the engine and let it outlive it.
#pragma once

#include "engine/app/application.h"
#include "engine/app/settings.h"
#include "engine/log/log.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/ui/virtual_axes.h"
#include "engine/ui/widgets.h"
#include "game/ads/ads_manager.h"
#include "game/ads/networks.h"
#include "game/core/constants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace test_support {

// Every piece of the shared state as a fresh process has it.
inline void reset_shared_state() {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    game::Constants::reset_for_tests();
    game::AdsManager::reset_for_tests();
    game::ads::set_presenter(false);
    game::ads::set_journal(false);
    engine::VirtualAxes::clear();
    engine::Canvas::set_screen_size(engine::Canvas::reference_size());
    engine::settings().clear();
    engine::random().seed(1);
    engine::app().clear_quit();
    engine::app().headless = false;
}

// An engine on `data` (an empty in-memory preference store), `first_scene` loaded when one
// is named; its first frame is still to run.
inline std::unique_ptr<engine::Engine> make_engine(const std::filesystem::path& data,
                                                   const std::string& first_scene = {}) {
    auto e = std::make_unique<engine::Engine>(data);
    if (!first_scene.empty()) e->load_scene(first_scene);
    return e;
}

// The reset, on construction and on destruction.
class SharedState {
public:
    SharedState() { reset_shared_state(); }
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;
    ~SharedState() { reset_shared_state(); }
};

class GameTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1 / 60.f;

    // The engine goes before the state is put back (its components may still reach it),
    // so a fixture may also set up again within a test, for a fresh engine per case.
    void SetUp() override { put_back(); }
    void TearDown() override { put_back(); }

    // The test's engine on `data`, `first_scene` loaded when one is named. One engine at a
    // time: the running one is the current one, so an earlier one goes first.
    engine::Engine& start_engine(const std::filesystem::path& data, const std::string& first_scene = {}) {
        engine_.reset();
        engine_ = make_engine(data, first_scene);
        return *engine_;
    }

    std::unique_ptr<engine::Engine> engine_;

private:
    // Not SetUp(): a fixture's own SetUp builds its scene, and TearDown must not.
    void put_back() {
        engine_.reset();
        reset_shared_state();
    }
};

}  // namespace test_support
