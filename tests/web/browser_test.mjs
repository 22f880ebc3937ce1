// The browser tests of the web build: the site served by web/serve.mjs, played in headless
// Chromium at a phone's size and touch, through the page's contract (web/page/boot.js).
//
//   node tests/web/browser_test.mjs [SITE]     (SITE: build/web/site by default)
//   HUNT_WEB_CASES=REGEX   only the cases whose names match
//   HUNT_WEB_TIMEOUT=MS    how long a game may take to start (default 90000: WebGL on the CPU)
//   HUNT_CHROMIUM=PATH     the browser (default /usr/bin/chromium, else chromium on PATH)
//
// Each case prints `pass NAME` or `fail NAME: why`; the last line counts them, and the exit
// code is 1 when any failed. Every case runs in a browser context of its own, so each starts
// with an empty store (IndexedDB) and no offline copy, unless it says otherwise. The cases
// marked "game state" tap by the game's own report of its buttons and areas
// (_hunt_web_state, window.huntState()); the rest need nothing beyond the page contract.
import {execFileSync} from 'node:child_process';
import {cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

import {serve} from '../../web/serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = resolve(process.argv[2] || join(root, 'build', 'web', 'site'));
const startLimit = Number(process.env.HUNT_WEB_TIMEOUT) || 90000;
const only = process.env.HUNT_WEB_CASES ? new RegExp(process.env.HUNT_WEB_CASES) : null;

// A phone held sideways: 844 x 390 CSS pixels at three device pixels each.
const PHONE = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true};
const STORE_IN_USE = 3;  // the game's exit code when another game holds its store

function chromium() {
    if (process.env.HUNT_CHROMIUM) return process.env.HUNT_CHROMIUM;
    if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('which', [name], {encoding: 'utf8'}).trim();
        } catch { /* not this one */ }
    }
    throw new Error('no Chromium: install Debian\'s chromium package or set HUNT_CHROMIUM');
}

class Failure extends Error {}
function check(ok, why) {
    if (!ok) throw new Failure(why);
}

// --- Pages ---------------------------------------------------------------------------------

let browser, base;

// A fresh context (its own store and offline copy) with one phone-sized page in it.
async function freshPage(context) {
    context = context || await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(PHONE);
    page.lines = [];
    page.requests = [];
    page.on('console', m => page.lines.push(m.text()));
    page.on('pageerror', e => page.lines.push('page error: ' + e.message));
    page.on('request', r => page.requests.push(new URL(r.url()).pathname));
    return page;
}

function address({args, script} = {}) {
    const q = new URLSearchParams();
    if (args !== undefined) q.set('args', args);
    if (script !== undefined) q.set('script', script);
    const query = q.toString();
    return base + (query ? '?' + query : '');
}

async function open(page, query) {
    await page.goto(address(query), {waitUntil: 'domcontentloaded'});
    return page;
}

// What the page tells, for a failure's message.
async function tail(page) {
    const lines = await page.evaluate(() => (window.huntLog || []).slice(-8)).catch(() => []);
    return ' | game: ' + lines.join(' / ') + ' | console: ' + page.lines.slice(-4).join(' / ');
}

async function until(page, test, arg, timeout, what) {
    try {
        await page.waitForFunction(test, {timeout, polling: 100}, arg);
    } catch {
        throw new Failure(what + ' within ' + timeout + ' ms' + await tail(page));
    }
}

const firstFrame = (page) => until(page, () => window.huntFirstFrameAt !== undefined, null, startLimit,
                                   'no first frame');
const exitCode = async (page, timeout = startLimit) => {
    await until(page, () => window.huntExit !== undefined, null, timeout, 'the game did not end');
    return page.evaluate(() => window.huntExit);
};

// Runs a harness script in a page and returns its exit code.
async function runScript(page, script, args) {
    await open(page, {script, args});
    return exitCode(page);
}

// --- Touch, through the DevTools protocol (several fingers at once) -------------------------

async function touch(page, type, points) {
    const client = page.touchClient || (page.touchClient = await page.createCDPSession());
    await client.send('Input.dispatchTouchEvent', {
        type,
        touchPoints: points.map(([x, y], id) => ({x: Math.round(x), y: Math.round(y), id, radiusX: 4, radiusY: 4, force: 1})),
    });
}

async function tapAt(page, x, y) {
    await touch(page, 'touchStart', [[x, y]]);
    await new Promise(r => setTimeout(r, 60));
    await touch(page, 'touchEnd', []);
}

const middle = ([x, y, w, h]) => [x + w / 2, y + h / 2];

// Game state: waits for a button with this handler that a finger can reach, and taps it.
// An advertisement over the screen is closed first, as a player closes it: by its close
// button once it shows one (a video's skip button when it offers one sooner).
async function tapButton(page, handler, limit = 30000) {
    const until = Date.now() + limit;
    for (;;) {
        const s = await page.evaluate(() => window.huntState && window.huntState());
        const button = s && !s.ad && s.buttons.find(b => b.handlers.includes(handler) && b.reachable);
        if (button) return tapAt(page, ...middle(button.rect));
        const adButton = s && s.ad && (s.ad.close || s.ad.skip);
        if (adButton) await tapAt(page, ...middle(adButton));
        check(Date.now() < until, `no reachable button for ${handler} within ${limit} ms` +
              (s ? ` (scene ${s.scene}${s.ad ? ', an advertisement showing' : ''})` : ' (no game state)'));
        await new Promise(r => setTimeout(r, 200));
    }
}

// Game state: from the main menu through the gun shop and level selection into level 1,
// past the objective dialogue.
const INTO_LEVEL_1 = ['MainMenuUIController.Play', '_UIController.NextWeaponSelection',
                      'LevelSelection.LevelSelected 1', 'LevelSelection.Play', '_GameUIController.OK'];

async function intoLevel1(page) {
    await open(page, {args: '--scene MainMenu'});
    await firstFrame(page);
    for (const handler of INTO_LEVEL_1) await tapButton(page, handler);
    await until(page, () => {
        const s = window.huntState();
        return s && s.scene === 'GamePlay' && s.player && !s.buttons.some(b => b.handlers.includes('_GameUIController.OK'));
    }, null, 30000, 'level 1 not in play after the taps');
}

// Sends the page to the background as a phone does when the player switches away: another
// tab comes to the front (headless Chromium then reports this one hidden, fires
// visibilitychange and stops its frames), and after `ms` this one comes back.
async function awayAndBack(page, ms) {
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    await until(page, () => document.visibilityState === 'hidden', null, 5000, 'the page is not hidden behind a tab');
    await new Promise(r => setTimeout(r, ms));
    await page.bringToFront();
    await until(page, () => document.visibilityState === 'visible', null, 5000, 'the page did not come back');
    await other.close();
}

const hasButton = (s, handler) => s.buttons.some(b => b.handlers.includes(handler));

// --- The cases -----------------------------------------------------------------------------

const cases = [];
const test = (name, run) => cases.push({name, run});

test('the page loads to the first frame, on a canvas over the whole screen at device pixels', async () => {
    const page = await open(await freshPage());
    await firstFrame(page);
    const seen = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        return {
            rect: [r.left, r.top, r.width, r.height], buffer: [c.width, c.height], dpr: devicePixelRatio,
            inner: [innerWidth, innerHeight], loading: document.getElementById('loading').hidden,
            exit: window.huntExit, problem: Module.huntStorageProblem, busy: Module.huntStoreBusy,
            top: document.elementFromPoint(innerWidth / 2, innerHeight / 2)?.id,
            manifest: document.querySelector('link[rel=manifest]')?.href, elapsed: window.huntFirstFrameAt,
        };
    });
    check(seen.loading, 'the loading screen still shows after the first frame');
    check(seen.exit === undefined, 'the game ended: ' + seen.exit);
    check(seen.rect.join() === [0, 0, ...seen.inner].join(), 'the canvas covers ' + seen.rect + ' of ' + seen.inner);
    check(seen.top === 'canvas', 'a finger in the middle lands on ' + seen.top + ', not the canvas');
    const want = seen.inner.map(n => Math.floor(n * seen.dpr));
    check(seen.buffer.every((n, i) => Math.abs(n - want[i]) <= 1), 'drawing buffer ' + seen.buffer + ', not ' + want);
    check(!seen.problem && !seen.busy, 'storage: "' + seen.problem + '", busy ' + seen.busy);
    const manifest = await (await fetch(seen.manifest)).json();
    for (const size of ['192x192', '512x512']) {
        const icon = manifest.icons.find(i => i.sizes === size);
        check(icon, 'the manifest has no ' + size + ' icon');
        const response = await fetch(new URL(icon.src, seen.manifest));
        check(response.ok && response.headers.get('content-type') === 'image/png', icon.src + ' is not served');
    }
    console.log(`  first frame ${(seen.elapsed / 1000).toFixed(1)} s after navigation`);
});

test('a script\'s exit code: 0 when every expect holds, 1 at a failing one, 2 for a bad command line', async () => {
    const rows = [
        {script: 'pref webTest 7\nexpect pref webTest 7\n', exit: 0},
        {script: 'pref webTest 7\nexpect pref webTest 8\n', exit: 1, says: /expected.*8.*found.*7/},
        {args: '--no-such-option', exit: 2},
        {args: '--scene "Game', exit: 2, says: /arguments cannot be read/, downloads: false},
    ];
    for (const row of rows) {
        const page = await freshPage();
        const code = await runScript(page, row.script, row.args);
        const what = JSON.stringify(row.script ?? row.args);
        check(code === row.exit, `${what}: exit ${code}, not ${row.exit}` + await tail(page));
        const log = (await page.evaluate(() => window.huntLog)).join('\n');
        if (row.says) check(row.says.test(log), `${what}: the game did not say ${row.says}` + await tail(page));
        if (row.downloads === false) check(!page.requests.includes('/hunt.wasm'), `${what}: the game was downloaded`);
        check(await page.evaluate(() => !document.getElementById('message').hidden), `${what}: no end message`);
        await page.browserContext().close();
    }
});

test('what a script stores survives a reload, and a new browser profile starts empty', async () => {
    const page = await freshPage();
    check(await runScript(page, 'pref totalCoins 5000\n') === 0, 'storing failed' + await tail(page));
    check(await runScript(page, 'expect pref totalCoins 5000\n') === 0, 'the stored coins are gone after a reload' +
          await tail(page));
    const other = await freshPage();
    check(await runScript(other, 'expect pref totalCoins 0\n') === 0, 'a new profile sees the coins' + await tail(other));
});

test('copies of the store to IndexedDB run one at a time, and requests during one make one more', async () => {
    const page = await open(await freshPage(), {args: '--scene MainMenu'});
    await firstFrame(page);
    const seen = await page.evaluate(() => new Promise(done => {
        const FS = Module.FS, sync = FS.syncfs;
        const log = [];
        let running = 0;
        FS.syncfs = (populate, callback) => {
            log.push(`start ${populate} ${++running}`);
            sync.call(FS, populate, err => {
                log.push(`end ${running--}`);
                callback(err);
            });
        };
        Module.huntPersist();
        const pending = [Module.huntSyncPending()];
        Module.huntPersist();
        Module.huntPersist();
        const poll = () => {
            if (Module.huntSyncPending()) return setTimeout(poll, 5);
            FS.syncfs = sync;
            done({log, pending});
        };
        poll();
    }));
    check(seen.pending[0] === true, 'nothing pending after a request');
    check(seen.log.join() === 'start false 1,end 1,start false 1,end 1', 'the copies ran ' + seen.log.join());
});

test('a second tab on the same store is refused with the game\'s exit code, and leaves the store alone', async () => {
    const first = await freshPage();
    await runScript(first, 'pref totalCoins 42\n');
    await open(first, {args: '--scene MainMenu'});
    await firstFrame(first);
    const second = await freshPage(first.browserContext());
    const code = await runScript(second, 'pref totalCoins 1\n');
    check(code === STORE_IN_USE, 'the second tab ended with ' + code + ', not ' + STORE_IN_USE + await tail(second));
    check(await second.evaluate(() => Module.huntStoreBusy === true), 'the second tab was not told the store is busy');
    check(await first.evaluate(() => window.huntExit === undefined), 'the first tab stopped' + await tail(first));
    await second.close();
    await first.close();
    const third = await freshPage(first.browserContext());
    check(await runScript(third, 'expect pref totalCoins 42\n') === 0, 'the refused tab changed the store' +
          await tail(third));
});

test('a crash never reads as a pass: an abort ends with exit 1', async () => {
    const page = await open(await freshPage(), {args: '--scene MainMenu'});
    await firstFrame(page);
    await page.evaluate(() => setTimeout(() => abort('the browser test aborts the game'), 0));
    check(await exitCode(page, 10000) === 1, 'an abort did not end with exit 1');
    const text = await page.evaluate(() => document.querySelector('#message .text').textContent);
    check(/stopped because of an error/.test(text), 'the page says "' + text + '"');
});

test('without IndexedDB the game plays on a memory store and says progress cannot be saved', async () => {
    const page = await freshPage();
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', {get: () => undefined}));
    check(await runScript(page, 'pref webTest 3\nexpect pref webTest 3\n') === 0, 'the memory store failed' +
          await tail(page));
    const seen = await page.evaluate(() => [Module.huntStorageProblem, document.getElementById('banner').hidden]);
    check(seen[0] === 'Progress cannot be saved in this browser', 'huntStorageProblem is "' + seen[0] + '"');
    check(!seen[1], 'no banner');
});

test('without WebGL 2 the page says so and downloads nothing big', async () => {
    const page = await freshPage();
    await page.evaluateOnNewDocument(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
            return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
        };
    });
    await open(page);
    await until(page, () => !document.getElementById('message').hidden, null, 10000, 'no message');
    const text = await page.evaluate(() => document.querySelector('#message .text').textContent);
    check(/WebGL 2/.test(text), 'the message is "' + text + '"');
    check(!page.requests.some(p => /hunt\.(wasm|data|js)$/.test(p)), 'downloaded ' + page.requests);
});

test('after the first visit the game starts offline, from one build\'s copy', async () => {
    const page = await open(await freshPage());
    await firstFrame(page);
    await until(page, () => navigator.serviceWorker.controller !== null, null, 30000, 'no offline copy took over');
    await page.setOfflineMode(true);
    await page.goto(address({script: 'pref webTest 1\nexpect pref webTest 1\n'}), {waitUntil: 'domcontentloaded'});
    check(await exitCode(page) === 0, 'the offline game did not run its script' + await tail(page));
    const names = await page.evaluate(() => caches.keys());
    check(names.length === 1 && names[0].startsWith('hunt-'), 'caches ' + names);
});

test('a new build replaces the offline copy of the old one whole', async () => {
    // A copy of the site to build anew: a new version in sw.js, as make_site writes it, and
    // a changed file.
    const copy = mkdtempSync(join(tmpdir(), 'hunt-site-'));
    cpSync(site, copy, {recursive: true});
    const copyServer = await serve(copy, 0);
    try {
        const page = await freshPage();
        await page.goto(copyServer.url, {waitUntil: 'domcontentloaded'});
        await firstFrame(page);
        await until(page, () => navigator.serviceWorker.controller !== null, null, 30000, 'no offline copy took over');
        const [old] = await page.evaluate(() => caches.keys());
        const worker = readFileSync(join(copy, 'sw.js'), 'utf8');
        const version = /version":"([^"]+)"/.exec(worker)?.[1];
        check(version && old === 'hunt-' + version, `the cache ${old} is not the build's ${version}`);
        writeFileSync(join(copy, 'sw.js'), worker.replace(version, version + 'n'));
        writeFileSync(join(copy, 'boot.js'), readFileSync(join(copy, 'boot.js'), 'utf8') + '\n// the next build\n');
        await page.reload({waitUntil: 'domcontentloaded'});
        await until(page, async v => (await caches.keys()).join() === 'hunt-' + v + 'n', version, 30000,
                    'the old copy is not replaced');
        await page.reload({waitUntil: 'domcontentloaded'});
        const boot = await page.evaluate(() => fetch('boot.js').then(r => r.text()));
        check(boot.includes('the next build'), 'the page still gets the old build\'s files');
        await firstFrame(page);
    } finally {
        await copyServer.close();
        rmSync(copy, {recursive: true, force: true});
    }
});

test('game state: taps lead from the main menu into level 1, and the first tap asks for the whole screen', async () => {
    const page = await freshPage();
    await intoLevel1(page);
    check(await page.evaluate(() => document.fullscreenElement !== null), 'not fullscreen after the first tap');
    check(await page.evaluate(() => window.huntExit === undefined), 'the game ended' + await tail(page));
});

test('game state: two fingers at once walk with the stick and turn with the look area', async () => {
    const page = await freshPage();
    await intoLevel1(page);
    const before = await page.evaluate(() => window.huntState());
    const stick = middle(before.stick), look = middle(before.look);
    await touch(page, 'touchStart', [stick, look]);
    for (let i = 1; i <= 20; ++i) {
        await touch(page, 'touchMove', [[stick[0], stick[1] - 3 * i], [look[0] + 3 * i, look[1]]]);
        await new Promise(r => setTimeout(r, 50));
    }
    await new Promise(r => setTimeout(r, 1000));
    await touch(page, 'touchEnd', []);
    const after = await page.evaluate(() => window.huntState());
    const [a, b] = [before.player.position, after.player.position];
    const walked = Math.hypot(b[0] - a[0], b[2] - a[2]);
    const turned = Math.abs(after.player.yaw - before.player.yaw);
    check(walked > 1, `walked ${walked.toFixed(2)} m`);
    check(turned > 5, `turned ${turned.toFixed(1)} degrees`);
});

test('game state: a gun bought by touch is owned and paid for after a reload at once', async () => {
    const page = await freshPage();
    check(await runScript(page, 'pref totalCoins 50000\n') === 0, 'storing the coins failed' + await tail(page));
    await open(page);
    await firstFrame(page);
    // The shop opens on the snipers, the first one owned; the second costs 2000 coins.
    for (const handler of ['MainMenuUIController.Play', '_UIController.NextGun', '_UIController.buyClick'])
        await tapButton(page, handler);
    await until(page, () => !window.huntState().buttons.some(b => b.handlers.includes('_UIController.buyClick')),
                null, 10000, 'the gun was not sold');
    const copying = await page.evaluate(() => Module.huntSyncPending());
    check(await runScript(page, 'expect pref Sniper1 1\nexpect pref totalCoins 48000\n') === 0,
          'the purchase did not survive the reload' + await tail(page));
    console.log(`  reloaded with the store's copy ${copying ? 'still running' : 'done'}`);
});

test('game state: leaving the page pauses a running level, and game time stands still while away', async () => {
    // As a player: into the level by touch, away and back, the pause dialogue is up (under
    // the advertisement a pause shows) and its Resume goes on.
    const page = await freshPage();
    await intoLevel1(page);
    await awayAndBack(page, 1000);
    check(hasButton(await page.evaluate(() => window.huntState()), '_GameUIController.Resume'),
          'no pause dialogue after coming back' + await tail(page));
    await tapButton(page, '_GameUIController.Resume');
    await until(page, () => !window.huntState().buttons.some(b => b.handlers.includes('_GameUIController.Resume')),
                null, 10000, 'Resume did not close the pause dialogue');
    // Game time, which only a script can read: a dump before going away and one a while
    // after coming back (at one device pixel a CSS pixel, for quicker frames).
    const other = await freshPage();
    await other.setViewport({...PHONE, deviceScaleFactor: 1});
    await open(other, {args: '--scene GamePlay',
                       script: 'wait 1\ntap _GameUIController.OK\nframes 10\ndump\nwait 3\ndump\n'});
    await until(other, () => window.huntLog.some(l => l.startsWith('{')), null, startLimit, 'no first dump');
    await awayAndBack(other, 1000);
    check(await exitCode(other) === 0, 'the script failed' + await tail(other));
    const [before, after] =
        await other.evaluate(() => window.huntLog.filter(l => l.startsWith('{')).map(l => JSON.parse(l)));
    check(before.timescale === 1, 'the level was not running before: time scale ' + before.timescale);
    check(after.timescale === 0 && after.time - before.time < 0.5,
          `game time went from ${before.time.toFixed(2)} to ${after.time.toFixed(2)} s (scale ${after.timescale})`);
    check(after.buttons.some(b => b.object === 'ResumeButton'), 'no Resume button in the dump after coming back');
});

test('game state: sound starts with the first touch and keeps running into a level', async () => {
    // Chromium here starts every audio context running, whatever its autoplay policy (with
    // or without a screen): a context that starts suspended, as a phone's browser holds it
    // until a gesture, stands in for that.
    const page = await freshPage();
    await page.evaluateOnNewDocument(() => {
        const Real = window.AudioContext;
        window.AudioContext = window.webkitAudioContext = class extends Real {
            constructor(...args) {
                super(...args);
                this.suspend();
            }
        };
    });
    await open(page, {args: '--scene MainMenu'});
    await firstFrame(page);
    const sound = state => until(page, s => Module.SDL2?.audioContext?.state === s, state, 5000,
                                 'the sound is not ' + state);
    await sound('suspended');
    await tapButton(page, INTO_LEVEL_1[0]);
    await sound('running');
    for (const handler of INTO_LEVEL_1.slice(1)) await tapButton(page, handler);
    await until(page, () => window.huntState()?.scene === 'GamePlay', null, 30000, 'no level');
    await new Promise(r => setTimeout(r, 500));
    check(await page.evaluate(() => Module.SDL2.audioContext.state) === 'running', 'the sound stopped in the level');
});

test('game state: the settings panel opens and closes by touch, each press where it shows', async () => {
    const page = await open(await freshPage(), {args: '--scene MainMenu'});
    await firstFrame(page);
    const s = await page.evaluate(() => window.huntState());
    check(s.settings.opener && !s.settings.open, 'no closed panel with an opener: ' + JSON.stringify(s.settings));
    await tapAt(page, ...middle(s.settings.opener));
    await until(page, () => window.huntState().settings.open, null, 5000, 'the opener did not open the panel');
    // The panel sits in the middle with its Close button along its bottom: taps up the
    // middle from the screen's bottom edge meet nothing else first (the panel takes every
    // touch while it is open, and one beside its window does nothing).
    const [width, height] = await page.evaluate(() => [innerWidth, innerHeight]);
    for (let y = height - 2; ; y -= 6) {
        check(y > height / 2, 'no tap up the middle of the lower half closed the panel');
        await tapAt(page, width / 2, y);
        const closed = await page.waitForFunction(() => !window.huntState().settings.open, {timeout: 200, polling: 50})
                           .then(() => true, () => false);
        if (closed) break;
    }
});

test('no browser gesture takes a finger: a long press and a pinch on the canvas neither scroll nor zoom', async () => {
    const page = await open(await freshPage(), {args: '--scene MainMenu'});
    await firstFrame(page);
    // Anything the browser does with a finger: its own menu or selection (let through
    // unless the page stops it), or a finger taken for a scroll or a zoom (cancelled).
    await page.evaluate(() => {
        window.taken = [];
        for (const type of ['contextmenu', 'selectstart', 'pointercancel', 'touchcancel'])
            window.addEventListener(type, e => { if (!e.defaultPrevented) window.taken.push(type); });
    });
    const view = () => page.evaluate(() => [scrollX, scrollY, visualViewport.scale, visualViewport.offsetLeft,
                                            visualViewport.offsetTop]);
    const before = await view();
    const [x, y] = await page.evaluate(() => [innerWidth / 2, innerHeight / 2]);
    await touch(page, 'touchStart', [[x, y]]);
    await new Promise(r => setTimeout(r, 1000));
    await touch(page, 'touchEnd', []);
    await touch(page, 'touchStart', [[x - 40, y], [x + 40, y]]);
    for (let i = 1; i <= 10; ++i) {
        await touch(page, 'touchMove', [[x - 40 - 15 * i, y - 5 * i], [x + 40 + 15 * i, y + 5 * i]]);
        await new Promise(r => setTimeout(r, 30));
    }
    await touch(page, 'touchEnd', []);
    await new Promise(r => setTimeout(r, 300));
    const after = await view();
    check(after.join() === before.join(), `the view moved: ${before} to ${after}`);
    // A long press raises no menu in headless Chromium; one that a phone raises is refused.
    const menu = await page.evaluate(() => document.getElementById('canvas').dispatchEvent(
        new MouseEvent('contextmenu', {bubbles: true, cancelable: true})));
    const taken = await page.evaluate(() => window.taken);
    check(!menu && !taken.length, 'the browser took the finger: ' + (menu ? 'a context menu ' : '') + taken);
});

// --- The run -------------------------------------------------------------------------------

if (!existsSync(join(site, 'index.html')) || !existsSync(join(site, 'hunt.wasm'))) {
    console.error(`browser_test: no site in ${site}: build it first (scripts/web build)`);
    process.exit(1);
}
const server = await serve(site, 0);
base = server.url;
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
              '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
browser = await puppeteer.launch({executablePath: chromium(), headless: true, args});
let passed = 0, failed = 0;
try {
    for (const c of cases) {
        if (only && !only.test(c.name)) continue;
        const started = Date.now();
        try {
            await c.run();
            ++passed;
            console.log(`pass ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
        } catch (e) {
            ++failed;
            console.log(`fail ${c.name}: ${e instanceof Failure ? e.message : e.stack}`);
        }
        for (const context of browser.browserContexts()) if (context !== browser.defaultBrowserContext()) await context.close();
    }
} finally {
    await browser.close();
    await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
