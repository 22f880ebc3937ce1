// The wasm build has no window front end yet: no display is ever found, so the program
// runs headless, as it does natively without a display.
#include "desktop/front_end.h"

#include <spawn.h>
#include <cerrno>

namespace desktop {

bool display_available() { return false; }

int run(const frontend::Options&, Autoplayer) { return 1; }

}  // namespace desktop

// Emscripten declares posix_spawnp but has none: links are not opened, and the engine
// logs that the opener could not be started.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
