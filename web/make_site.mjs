// make_site.mjs: lays out the web build's site, the folder a static host serves.
//
//   node web/make_site.mjs GAME SITE [--make-icon PROGRAM]
//
// GAME holds Emscripten's hunt.js, hunt.wasm and hunt.data; SITE (made afresh) gets them,
// the page (web/page: index.html, boot.js, style.css, manifest.webmanifest, sw.js), the
// game's icon at 256 pixels (assets/icons/hunt.png) and at 192 and 512 for the manifest,
// drawn by tools/make_icon: PROGRAM, else build/release/tools/make_icon when it is there,
// else compiled here from tools/make_icon.cpp into build/web/tools. sw.js gets the build's
// version (a hash of every file of the site) and the list of files to keep offline.
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..');
const GAME_FILES = ['hunt.js', 'hunt.wasm', 'hunt.data'];
const ICON_SIZES = [192, 512];

function fail(text) {
    console.error('make_site: ' + text);
    process.exit(1);
}

function iconProgram(asked) {
    if (asked) return asked;
    const built = join(root, 'build', 'release', 'tools', 'make_icon');
    if (existsSync(built)) return built;
    const source = join(root, 'tools', 'make_icon.cpp');
    const program = join(root, 'build', 'web', 'tools', 'make_icon');
    if (!existsSync(program) || statSync(program).mtimeMs < statSync(source).mtimeMs) {
        mkdirSync(dirname(program), {recursive: true});
        const stb = what => execFileSync('pkg-config', [what, 'stb'], {encoding: 'utf8'}).trim().split(/\s+/).filter(Boolean);
        // Debian's stb ships stb_image_write compiled, in libstb.
        execFileSync('c++', ['-std=c++20', '-O2', ...stb('--cflags'), source, ...stb('--libs'), '-o', program],
                     {stdio: 'inherit'});
    }
    return program;
}

const args = process.argv.slice(2);
const at = args.indexOf('--make-icon');
const asked = at >= 0 ? args.splice(at, 2)[1] : undefined;
if (args.length !== 2 || (at >= 0 && !asked)) {
    console.error('usage: node web/make_site.mjs GAME SITE [--make-icon PROGRAM]');
    process.exit(2);
}
const [game, site] = args.map(a => resolve(a));
for (const f of GAME_FILES)
    if (!existsSync(join(game, f))) fail(`${join(game, f)} is missing: build the game for the browser first`);

rmSync(site, {recursive: true, force: true});
mkdirSync(site, {recursive: true});
const page = join(here, 'page');
for (const f of readdirSync(page)) if (f !== 'sw.js') copyFileSync(join(page, f), join(site, f));
for (const f of GAME_FILES) copyFileSync(join(game, f), join(site, f));
copyFileSync(join(root, 'assets', 'icons', 'hunt.png'), join(site, 'icon-256.png'));
const drawer = iconProgram(asked);
for (const size of ICON_SIZES) execFileSync(drawer, [join(site, `icon-${size}.png`), String(size)], {stdio: 'inherit'});

// The version: every file's name and bytes, so any change makes a new offline copy.
const files = readdirSync(site).sort();
const hash = createHash('sha256');
for (const f of files) hash.update(f + '\0').update(readFileSync(join(site, f)));
const worker = readFileSync(join(page, 'sw.js'), 'utf8');
const listed = {version: hash.digest('hex').slice(0, 16), files: ['./', ...files]};
const marked = /\/\* SITE \*\/.*\/\* END SITE \*\//;
if (!marked.test(worker)) fail('web/page/sw.js has no /* SITE */ ... /* END SITE */ line');
writeFileSync(join(site, 'sw.js'), worker.replace(marked, `/* SITE */ const SITE = ${JSON.stringify(listed)}; /* END SITE */`));
console.log(`make_site: ${site} (version ${listed.version}, ${files.length + 1} files)`);
