// Harness scripts run: any text that parses is executed against a small scene (buttons,
// a slider, a probe component), in a fresh engine per input. The harness must end with
// one of its three exit codes; it may never crash, hang, leak or throw. Scripts that ask
// for more than a few seconds of frames are skipped, so that time goes to other inputs.
#include "fuzz/fuzz_support.h"

#include "engine/app/application.h"
#include "engine/scene/engine.h"
#include "frontend/harness.h"
#include "game/ads/ads_manager.h"
#include "game/core/constants.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kMaxFrames = 600;  // frames a script may run, `wait`s counted at 60 a second
constexpr float kFrameTime = 1 / 60.f;

// The frames the script asks for, as far as its numbers read (a bad one is the harness's to judge).
double frames_asked(const std::vector<frontend::Command>& commands) {
    double frames = 0;
    for (const frontend::Command& c : commands) {
        if (c.words.size() < 2) continue;
        const double n = std::strtod(c.words[1].c_str(), nullptr);
        if (!std::isfinite(n)) return kMaxFrames + 1;
        if (c.words[0] == "frames") frames += std::fabs(n);
        if (c.words[0] == "wait") frames += std::fabs(n) * 60;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    engine::app().headless = true;  // links are recorded, never opened
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<frontend::Command> commands;
    std::string error;
    if (!frontend::parse_script(text, commands, error)) return 0;
    if (frames_asked(commands) > kMaxFrames) return -1;  // not added to the corpus

    game::Constants::reset_for_tests();
    game::AdsManager::reset_for_tests();
    engine::app().clear_quit();
    int code = 0;
    {
        engine::Engine engine(HUNT_FUZZ_DATA);
        engine.load_scene("HarnessDemo");
        std::ostringstream out;
        frontend::Harness harness(engine, kFrameTime, out);
        code = harness.run(commands);
    }
    if (code != frontend::kScriptPassed && code != frontend::kScriptFailed && code != frontend::kScriptCannotRun)
        std::abort();
    engine::log::clear_capture();
    return 0;
}
