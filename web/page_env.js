// In the page the game's data is the packed folder at /data, and the navigation mesh cache
// lives in memory for the visit.
Module['preRun'] = (Module['preRun'] || []).concat(function () {
    ENV.HUNT_DATA = '/data';
    ENV.XDG_CACHE_HOME = '/tmp/cache';
});
