// The browser's side of bench/web/run: the site served on 127.0.0.1 and played in headless
// Chromium (WebGL 2 on SwiftShader) pinned to the given cores, the page at 1280 x 720 CSS
// pixels, one device pixel each.
//
//   node bench/web/browser.mjs frames SITE RUNS CPUS   level 10's --bench-frames 300, each run's bench lines
//   node bench/web/browser.mjs load SITE RUNS CPUS     a cold load to the main menu's first frame, ms each run
import {chmodSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// puppeteer-core is the browser tests' one package (npm ci in tests/web).
const require = createRequire(join(root, 'tests', 'web', 'package.json'));
const {default: puppeteer} = await import(pathToFileURL(require.resolve('puppeteer-core')));
const {serve} = await import(pathToFileURL(join(root, 'web', 'serve.mjs')));

const [what, site, runs, cpus] = process.argv.slice(2);
const VIEW = {width: 1280, height: 720, deviceScaleFactor: 1};
const LIMIT = 600000;  // ms a run may take: WebGL on two cores is slow

// Chromium started through taskset, so that every process it forks stays on the cores.
const work = mkdtempSync(join(tmpdir(), 'hunt-web-bench-'));
const wrapper = join(work, 'chromium');
writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cpus} ${process.env.HUNT_CHROMIUM || '/usr/bin/chromium'} "$@"\n`);
chmodSync(wrapper, 0o755);
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

const server = await serve(resolve(site), 0);
const browser = await puppeteer.launch({executablePath: wrapper, headless: true, args});
try {
    for (let run = 0; run < Number(runs); ++run) {
        // A context of its own each run: an empty cache, store and offline copy.
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport(VIEW);
        if (what === 'frames') {
            await page.goto(server.url + '?args=' + encodeURIComponent('--bench-frames 300'));
            await page.waitForFunction(() => window.huntExit !== undefined, {timeout: LIMIT, polling: 500});
            const [code, lines] =
                await page.evaluate(() => [window.huntExit, window.huntLog.filter(l => l.startsWith('bench:'))]);
            if (code !== 0) throw new Error(`the bench ended with exit ${code}`);
            console.log(lines.join('\n'));
        } else {
            await page.goto(server.url);
            await page.waitForFunction(() => window.huntFirstFrameAt !== undefined, {timeout: LIMIT, polling: 10});
            console.log((await page.evaluate(() => window.huntFirstFrameAt)).toFixed(0));
        }
        await context.close();
    }
} finally {
    await browser.close();
    await server.close();
    rmSync(work, {recursive: true, force: true});
}
