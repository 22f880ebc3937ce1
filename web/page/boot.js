// boot.js: starts the game in the page. It checks for WebGL 2, downloads the game's
// code and data with a progress bar, opens the saved store, takes the store's lock and
// runs the game's main, and it is the browser's side of what the game asks of the page.
//
// The page and the game (Emscripten's hunt.js, hunt.wasm, hunt.data) agree on this:
//
// Files, all beside index.html and fetched by relative paths: hunt.js (not MODULARIZE:
// it reads the global `Module`), hunt.wasm, hunt.data (the data folder, packed with
// --preload-file and mounted at /data). The page fetches hunt.wasm and hunt.data itself
// (for the progress bar) and hands them over through Module.instantiateWasm and
// Module.getPreloadedPackage, then adds hunt.js.
// The game is linked with -lidbfs.js, -sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString
// and the exports below in -sEXPORTED_FUNCTIONS (with _main); main is not run by itself
// (Module.noInitialRun) but called once the store is ready.
//
// Page address: ?args=WORDS the command line, split as a shell splits simple words
// ('single' and "double" quotes, \ before a character; an unclosed quote is refused
// with exit 2); ?script=TEXT a harness script, written to /tmp/page.hunt and passed as
// `--script /tmp/page.hunt`. `--prefs /store/prefs.sqlite` is added unless --prefs is
// given.
//
// The page gives the game (Module.NAME, called from C++ through EM_ASM or EM_JS):
//   huntFirstFrame()     the first frame is drawn: the loading screen goes.
//   huntEnded(code)      the game is over with this exit code: once the store's last
//                        sync is done, window.huntExit = code and "The game has ended".
//                        exit(code) and a main that returns end it the same way (before
//                        the frame loop: a bad command line, a busy store).
//   huntPersist()        a write to the store was committed: copy /store to IndexedDB
//                        (one copy at a time; a request during one runs once after it).
//   huntSyncPending()    true while a requested copy has not finished; the game does not
//                        go on while it is true, so what was bought is saved first.
//   huntOpenLink(url)    opens the link in a new tab (the game checks its allow-list).
//   huntStorageProblem   "" or the words to show when progress cannot be saved (no
//                        IndexedDB, a failed copy); may change at any time, so the game
//                        reads it each frame. The page shows a small banner too.
//   huntStoreBusy        true when another tab holds the store's lock: the game says so
//                        as for a second game on one store, and ends with exit 3 without
//                        writing. The page copies nothing to IndexedDB in such a tab.
// The game gives the page (exported C functions; each is optional, looked up when used):
//   _hunt_web_page_hidden(int hidden)  1 when the page goes to the background, 0 when
//                        it comes back (the game pauses and lets go of held input).
//   _hunt_web_state()    a char* to a UTF-8 JSON text the game owns until the next call:
//                        {"scene", "buttons": [{"object", "handlers": ["Type.Handler"],
//                        "rect": [x, y, w, h] in CSS pixels of the canvas, "reachable"}],
//                        "stick": [x, y, w, h], "look": [x, y, w, h] (areas, CSS pixels),
//                        "player": {"position": [x, y, z], "yaw": degrees} or null}.
//                        window.huntState() parses it; the browser tests tap by it.
//
// What the page shows the outside (the browser tests read these): window.huntLog, every
// line the game printed; window.huntExit, undefined while the game runs, then its exit
// code (1 for a crash or an abort, so one never reads as a pass); window.huntFirstFrameAt,
// the page's clock at the first frame; window.huntState().
//
// The canvas is #canvas. The game's window is made resizable and high-DPI
// (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI): SDL then takes the canvas's CSS
// size (the whole screen, from style.css) as the window's size and sets the drawing
// buffer to it times devicePixelRatio, again at every resize and turn of the phone;
// the game draws at SDL_GL_GetDrawableSize.
'use strict';

(() => {
    const STORE = '/store';
    const SCRIPT_FILE = '/tmp/page.hunt';
    const DEFAULT_PREFS = STORE + '/prefs.sqlite';
    const STORE_LOCK = 'hunt-store';
    const NO_STORAGE = 'Progress cannot be saved in this browser';
    const EXIT_CRASH = 1;
    const EXIT_BAD_COMMAND_LINE = 2;

    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const fill = loading.querySelector('.fill');
    const bar = loading.querySelector('.bar');
    const statusLine = loading.querySelector('.status');
    const message = document.getElementById('message');
    const banner = document.getElementById('banner');

    let started = false;  // main has been called
    window.huntLog = [];
    window.huntExit = undefined;
    window.huntFirstFrameAt = undefined;

    function log(line, error) {
        window.huntLog.push(line);
        (error ? console.warn : console.log)(line);
    }

    function showMessage(text, detail) {
        message.querySelector('.text').innerHTML = '';
        message.querySelector('.text').append(text);
        if (detail) {
            const small = document.createElement('small');
            small.textContent = detail;
            message.querySelector('.text').append(small);
        }
        loading.hidden = true;
        message.hidden = false;
    }

    // The end of the game, whatever the way: the first code given stands, except that a
    // crash after a clean end still reads as a crash.
    function finish(code, text, detail) {
        if (window.huntExit !== undefined && !(code === EXIT_CRASH && window.huntExit === 0)) return;
        window.huntExit = code;
        showMessage(text, detail);
        keepOffline();
    }
    // The game is over: its code stands once the store's last copy is done.
    function ended(code) {
        persist();
        afterSync(() => finish(code, 'The game has ended'));
    }
    function crashed(what) {
        finish(EXIT_CRASH, 'The game has stopped because of an error', String(what || ''));
    }

    function setProgress(fraction, text) {
        const percent = Math.round(Math.max(0, Math.min(1, fraction)) * 100);
        fill.style.width = percent + '%';
        bar.setAttribute('aria-valuenow', String(percent));
        if (text !== undefined) statusLine.textContent = text;
    }

    // Splits a command line as a shell splits simple words.
    function splitWords(text) {
        const words = [];
        let word = null, quote = null;
        for (let i = 0; i < text.length; ++i) {
            const c = text[i];
            if (quote === "'") {
                if (c === "'") quote = null; else word += c;
            } else if (quote === '"') {
                if (c === '"') quote = null;
                else if (c === '\\' && i + 1 < text.length && '"\\$`'.includes(text[i + 1])) word += text[++i];
                else word += c;
            } else if (c === "'" || c === '"') {
                quote = c;
                word = word ?? '';
            } else if (c === '\\') {
                if (i + 1 === text.length) throw new Error('a \\ at the end');
                word = (word ?? '') + text[++i];
            } else if (/\s/.test(c)) {
                if (word !== null) words.push(word);
                word = null;
            } else {
                word = (word ?? '') + c;
            }
        }
        if (quote) throw new Error('an unclosed ' + quote);
        if (word !== null) words.push(word);
        return words;
    }

    function commandLine() {
        const params = new URLSearchParams(location.search);
        const args = splitWords(params.get('args') || '');
        const script = params.get('script');
        if (script !== null) args.push('--script', SCRIPT_FILE);
        if (!args.some(a => a === '--prefs' || a.startsWith('--prefs='))) args.push('--prefs', DEFAULT_PREFS);
        return {args, script};
    }

    function hasWebGL2() {
        try {
            const gl = document.createElement('canvas').getContext('webgl2');
            if (!gl) return false;
            const lose = gl.getExtension('WEBGL_lose_context');
            if (lose) lose.loseContext();
            return true;
        } catch (e) {
            return false;
        }
    }

    // Downloads the files in `sizes` order with one progress bar for all, counting the
    // bytes as they arrive against Content-Length; `share` is the bar's part they fill.
    async function download(urls, share) {
        const responses = await Promise.all(urls.map(url => fetch(url)));
        for (let i = 0; i < urls.length; ++i)
            if (!responses[i].ok) throw new Error(urls[i] + ': HTTP ' + responses[i].status);
        // Content-Length counts the bytes sent; a compressed body arrives larger, so the
        // bar never passes its share.
        const totals = responses.map(r => Number(r.headers.get('Content-Length')) || 0);
        const total = totals.every(t => t > 0) ? totals.reduce((a, b) => a + b, 0) : 0;
        let loaded = 0;
        const mb = n => (n / 1048576).toFixed(1);
        const show = () => setProgress(total ? Math.min(loaded / total, 1) * share : 0,
                                       total ? `Downloading ${mb(Math.min(loaded, total))} of ${mb(total)} MB`
                                             : `Downloading ${mb(loaded)} MB`);
        show();
        return Promise.all(responses.map(async response => {
            if (!response.body) {
                const buffer = await response.arrayBuffer();
                loaded += buffer.byteLength;
                show();
                return buffer;
            }
            const reader = response.body.getReader();
            const chunks = [];
            let length = 0;
            for (;;) {
                const {done, value} = await reader.read();
                if (done) break;
                chunks.push(value);
                length += value.length;
                loaded += value.length;
                show();
            }
            const bytes = new Uint8Array(length);
            let at = 0;
            for (const chunk of chunks) {
                bytes.set(chunk, at);
                at += chunk.length;
            }
            return bytes.buffer;
        }));
    }

    // The one-tab lock: held for the page's life by a promise that never settles. A tab
    // just reloaded may still hold it for a moment, so a refusal is asked again a few times.
    async function takeStoreLock() {
        if (!navigator.locks || !navigator.locks.request) return true;
        for (let attempt = 0; attempt < 6; ++attempt) {
            if (attempt) await new Promise(r => setTimeout(r, 250));
            const granted = await new Promise(resolve => {
                navigator.locks.request(STORE_LOCK, {ifAvailable: true}, lock => {
                    resolve(lock !== null);
                    return lock ? new Promise(() => {}) : undefined;
                }).catch(() => resolve(true));  // a lock that cannot be asked for (an opaque origin) guards nothing
            });
            if (granted) return true;
        }
        return false;
    }

    // --- The store: IndexedDB behind /store, copied after every committed write -------------

    const store = {
        saving: false,       // IndexedDB takes the copies (false: a memory store)
        inFlight: false,     // a copy is running
        dirty: false,        // a copy was asked for while one ran
        waiters: [],         // called when nothing is pending
    };

    function setStorageProblem(text) {
        Module.huntStorageProblem = text;
        banner.textContent = text;
        banner.hidden = !text;
    }

    function syncDone() {
        if (store.inFlight || store.dirty) return;
        const waiters = store.waiters.splice(0);
        for (const w of waiters) w();
    }

    function persist() {
        if (!store.saving) return;
        if (store.inFlight) {
            store.dirty = true;
            return;
        }
        store.inFlight = true;
        store.dirty = false;
        Module.FS.syncfs(false, err => {
            store.inFlight = false;
            if (err) {
                log('page: the store could not be saved: ' + err, true);
                setStorageProblem(NO_STORAGE);
            } else if (Module.huntStorageProblem === NO_STORAGE) {
                setStorageProblem('');
            }
            if (store.dirty) persist();
            else syncDone();
        });
    }

    function afterSync(callback) {
        store.waiters.push(callback);
        syncDone();
    }

    // Mounts /store before main: IndexedDB's copy when it can be read (and this tab holds
    // the lock), else an empty memory store.
    function mountStore(busy) {
        const FS = Module.FS;
        FS.mkdir(STORE);
        const inMemory = text => {
            try { FS.unmount(STORE); } catch (e) { /* nothing was mounted */ }
            FS.mount(FS.filesystems.MEMFS, {}, STORE);
            store.saving = false;
            if (text) setStorageProblem(text);
        };
        if (busy) return inMemory('');
        if (typeof indexedDB === 'undefined' || !indexedDB || !FS.filesystems.IDBFS) return inMemory(NO_STORAGE);
        FS.mount(FS.filesystems.IDBFS, {}, STORE);
        Module.addRunDependency('hunt-store');
        FS.syncfs(true, err => {
            if (err) {
                log('page: the saved store could not be read: ' + err, true);
                inMemory(NO_STORAGE);
            } else {
                store.saving = true;
            }
            Module.removeRunDependency('hunt-store');
        });
    }

    // The offline copy (sw.js), asked for once the game is up, so that the copy's downloads
    // do not race the first ones (they are revalidated against the browser's cache).
    let offlineAsked = false;
    function keepOffline() {
        if (offlineAsked || !('serviceWorker' in navigator) || !window.isSecureContext) return;
        offlineAsked = true;
        navigator.serviceWorker.register('sw.js').catch(e => log('page: no offline copy: ' + e, true));
    }

    // --- The page's life ---------------------------------------------------------------------

    function pageHidden(hidden) {
        if (typeof Module._hunt_web_page_hidden === 'function') {
            try { Module._hunt_web_page_hidden(hidden ? 1 : 0); } catch (e) { /* the game reports its own errors */ }
        }
        if (hidden) persist();
    }
    document.addEventListener('visibilitychange', () => pageHidden(document.visibilityState === 'hidden'));
    window.addEventListener('pagehide', () => pageHidden(true));
    window.addEventListener('pageshow', e => { if (e.persisted) pageHidden(false); });

    // No finger on the page does what a browser would do with it.
    document.addEventListener('contextmenu', e => e.preventDefault());
    for (const type of ['gesturestart', 'gesturechange', 'dblclick', 'selectstart'])
        document.addEventListener(type, e => e.preventDefault(), {passive: false});
    document.addEventListener('touchmove', e => { if (e.cancelable) e.preventDefault(); }, {passive: false});

    // The first tap (a user gesture): the whole screen, held sideways; and sound, whose
    // context a browser keeps suspended until a gesture (each tap asks again while it is).
    let tapped = false;
    function onTap() {
        const audio = Module.SDL2 && Module.SDL2.audioContext;
        if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
        if (tapped) return;
        tapped = true;
        const root = document.documentElement;
        const lock = () => {
            if (screen.orientation && screen.orientation.lock)
                screen.orientation.lock('landscape').catch(() => {});
        };
        if (!document.fullscreenElement && root.requestFullscreen) {
            try {
                root.requestFullscreen({navigationUI: 'hide'}).then(lock, () => {});
            } catch (e) { /* refused */ }
        } else {
            lock();
        }
    }
    window.addEventListener('touchend', onTap, {capture: true, passive: true});
    window.addEventListener('pointerup', onTap, {capture: true, passive: true});

    window.addEventListener('error', e => {
        if (e.error && e.error.name === 'ExitStatus') return;
        if (started) crashed(e.message);
    });
    window.addEventListener('unhandledrejection', e => {
        if (started) crashed(e.reason && e.reason.message || e.reason);
    });

    window.huntState = () => {
        if (typeof Module._hunt_web_state !== 'function' || typeof Module.UTF8ToString !== 'function') return null;
        const text = Module.UTF8ToString(Module._hunt_web_state());
        return text ? JSON.parse(text) : null;
    };

    // --- The game ----------------------------------------------------------------------------

    const Module = window.Module = {
        canvas,
        noInitialRun: true,
        print: line => log(line, false),
        printErr: line => log(line, true),
        setStatus: () => {},
        onAbort: what => crashed(what),
        // Every exit() and a main that returns come through quit, with the runtime kept
        // alive or not (onExit only hears of the runtime's own end).
        quit: (code, toThrow) => {
            ended(code);
            throw toThrow;
        },
        onExit: code => ended(code),

        huntStorageProblem: '',
        huntStoreBusy: false,
        huntFirstFrame() {
            if (window.huntFirstFrameAt === undefined) window.huntFirstFrameAt = performance.now();
            loading.hidden = true;
            keepOffline();
        },
        huntEnded: code => ended(code),
        huntPersist: persist,
        huntSyncPending: () => store.inFlight || store.dirty,
        huntOpenLink(url) {
            window.open(url, '_blank', 'noopener,noreferrer');
            return true;
        },
    };

    async function boot() {
        if (!hasWebGL2()) {
            showMessage('This browser cannot show the game: it has no WebGL 2',
                        'Try a current Chrome, Firefox, Safari or Edge, with hardware acceleration on.');
            return;
        }
        let line;
        try {
            line = commandLine();
        } catch (e) {
            log('hunt: the arguments cannot be read: ' + e.message, true);
            finish(EXIT_BAD_COMMAND_LINE, 'The game cannot start', 'The arguments cannot be read: ' + e.message);
            return;
        }

        const [lockHeld, [wasm, data]] = await Promise.all([takeStoreLock(), download(['hunt.wasm', 'hunt.data'], 0.9)]);
        Module.huntStoreBusy = !lockHeld;

        setProgress(0.9, 'Preparing the game');
        Module.getPreloadedPackage = (name, size) => (/hunt\.data$/.test(name) ? data : null);
        Module.instantiateWasm = (imports, receive) => {
            WebAssembly.instantiate(wasm, imports).then(
                result => receive(result.instance, result.module),
                e => crashed('the game could not be compiled: ' + e));
            return {};
        };
        Module.preRun = [() => {
            mountStore(Module.huntStoreBusy);
            if (line.script !== null) {
                Module.FS.mkdirTree('/tmp');  // there already in Emscripten's file system
                Module.FS.writeFile(SCRIPT_FILE, line.script);
            }
        }];
        Module.onRuntimeInitialized = () => {
            setProgress(1, 'Starting');
            started = true;
            Module.callMain(line.args);
        };

        const script = document.createElement('script');
        script.src = 'hunt.js';
        script.onerror = () => showMessage('The game could not be loaded', 'hunt.js is missing or cannot be read.');
        document.body.append(script);
    }

    boot().catch(e => {
        log('page: ' + (e && e.stack || e), true);
        showMessage('The game could not be loaded', String(e && e.message || e));
        if (window.huntExit === undefined) window.huntExit = EXIT_CRASH;
    });

})();
