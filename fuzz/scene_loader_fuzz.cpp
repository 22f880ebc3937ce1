// Scene files: any bytes go through the loader, which must either build a scene or reject
// the text with a message; it may never crash, leak or throw. Templates come from the
// test data folder (ui/button, kit/fps_player), so instances and overrides are reached.
#include "fuzz/fuzz_support.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One engine for the run (components may look for the current one); a fresh loader
    // per input so no template cache carries state across inputs.
    static engine::Engine engine(HUNT_FUZZ_DATA);
    engine::SceneLoader loader(HUNT_FUZZ_DATA);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::SceneLoader::Result r = loader.load_text(text, "Fuzz", "fuzz.json");
    // A rejected file says why; a built one says nothing.
    if ((r.scene == nullptr) == r.error.empty()) std::abort();
    engine::log::clear_capture();
    return 0;
}
