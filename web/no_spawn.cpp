// Emscripten declares posix_spawnp but has none. The page opens links itself (the
// engine's open_with) and the headless game only records them, so it is never reached
// there; should it be, the engine logs an opener that could not start.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
