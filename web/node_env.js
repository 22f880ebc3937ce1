// Under Node.js the program sees the real environment (HUNT_DATA, XDG_*, HOME,
// SPDLOG_LEVEL): Emscripten's own holds only a few made-up defaults.
Module['preRun'] = (Module['preRun'] || []).concat(function () {
    Object.assign(ENV, process.env);
});
