// serve.mjs: serves the web build's site (build/web/site) on 127.0.0.1 for playing and for
// the browser tests, with nothing but Node's own modules.
//
//   node web/serve.mjs [PORT] [FOLDER]     PORT 8080 by default, 0 for any free port;
//                                          FOLDER build/web/site (beside this file's parent)
//
// It prints `serving FOLDER at http://127.0.0.1:PORT/` once it listens (the port chosen
// when 0 was asked), and serves each file with the type a host must give it (.wasm
// application/wasm, .data application/octet-stream, .webmanifest application/manifest+json)
// and `Cache-Control: no-cache` with an ETag, so a new build is seen at once and an
// unchanged file is not sent again. A folder serves its index.html; nothing outside FOLDER
// is served.
import {createServer} from 'node:http';
import {createReadStream} from 'node:fs';
import {stat} from 'node:fs/promises';
import {extname, join, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

export const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
    '.txt': 'text/plain; charset=utf-8',
};

// Starts serving `folder` on 127.0.0.1:`port`; resolves to the server and its address.
export function serve(folder, port = 0) {
    const root = resolve(folder);
    const server = createServer(async (request, response) => {
        const send = (status, text) => {
            response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store'});
            response.end(text + '\n');
        };
        if (request.method !== 'GET' && request.method !== 'HEAD') return send(405, 'only GET and HEAD');
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
        } catch {
            return send(400, 'bad address');
        }
        let file = resolve(join(root, path));
        if (file !== root && !file.startsWith(root + sep)) return send(404, 'not found');
        let info;
        try {
            info = await stat(file);
            if (info.isDirectory()) {
                file = join(file, 'index.html');
                info = await stat(file);
            }
        } catch {
            return send(404, 'not found');
        }
        if (!info.isFile()) return send(404, 'not found');
        const etag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
        const headers = {
            'Content-Type': TYPES[extname(file).toLowerCase()] || 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'ETag': etag,
            'X-Content-Type-Options': 'nosniff',
        };
        if (request.headers['if-none-match'] === etag) {
            response.writeHead(304, headers);
            return response.end();
        }
        headers['Content-Length'] = info.size;
        response.writeHead(200, headers);
        if (request.method === 'HEAD') return response.end();
        createReadStream(file).on('error', () => response.destroy()).pipe(response);
    });
    return new Promise((done, fail) => {
        server.once('error', fail);
        server.listen(port, '127.0.0.1', () => {
            const url = `http://127.0.0.1:${server.address().port}/`;
            done({server, url, close: () => new Promise(r => server.close(r))});
        });
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [portText = '8080', folder = join(fileURLToPath(new URL('..', import.meta.url)), 'build', 'web', 'site')] =
        process.argv.slice(2);
    const port = Number(portText);
    if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error('usage: node web/serve.mjs [PORT] [FOLDER]   (PORT 0 to 65535, 0 for any free one)');
        process.exit(2);
    }
    try {
        if (!(await stat(folder)).isDirectory()) throw new Error('not a folder');
    } catch {
        console.error(`serve: ${folder} is not a folder: build the site first (scripts/web build)`);
        process.exit(1);
    }
    serve(folder, port).then(({url}) => console.log(`serving ${resolve(folder)} at ${url}`), e => {
        console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.message}`);
        process.exit(1);
    });
}
