// sw.js: the site's offline copy. It keeps every file of one build in a cache named after
// the build, serves from it first, and on a new build (a new sw.js: make_site writes the
// version and the file list into SITE below) copies the new files, takes over and drops
// the old build's cache, so the game plays offline after the first visit and a new build
// replaces the old one whole on the next start.
'use strict';

/* SITE */ const SITE = {version: 'unbuilt', files: ['./', 'index.html', 'boot.js', 'style.css']}; /* END SITE */
const CACHE = 'hunt-' + SITE.version;

self.addEventListener('install', event => {
    // Revalidated against the browser's cache: the page has just downloaded the big files.
    event.waitUntil(caches.open(CACHE)
                        .then(cache => cache.addAll(SITE.files.map(f => new Request(f, {cache: 'no-cache'}))))
                        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
    event.waitUntil(caches.keys()
                        .then(names => Promise.all(names.filter(n => n.startsWith('hunt-') && n !== CACHE)
                                                       .map(n => caches.delete(n))))
                        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    // The page's address carries the game's arguments (?args=, ?script=): any of them is the
    // one page.
    const isPage = request.mode === 'navigate';
    event.respondWith(caches.open(CACHE).then(async cache => {
        const kept = await cache.match(isPage ? new URL('./', self.location).href : request, {ignoreSearch: isPage});
        return kept || fetch(request);
    }));
});
