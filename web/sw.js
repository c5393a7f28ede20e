// The page's service worker: keeps one build of the game in one cache, so
// the game starts without a network once it has been opened.
//
// The build step (tools/stamp_service_worker.py) replaces STAMP with the
// build's files and their SHA-256, and the build's hash; any new build thus
// changes this file, which is how the browser notices it. A new build is
// fetched whole into a cache of its own, each file checked against its hash,
// before this worker may take over: a server caught halfway through a deploy
// fails the install and leaves the old build in place. The new worker then
// waits until the page asks for it (the player taps "update ready") or every
// tab of the old one is gone; on activation it deletes every older cache.
const STAMP = __STAMP__;
const PREFIX = 'drivingacademy-';
const CACHE = PREFIX + STAMP.build;
const scope = new URL(self.registration.scope);

async function sha256(buffer) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of this build, checked against its hash; the HTTP cache may answer
// if it still holds exactly that file.
async function fetchChecked(name, hash) {
  for (const mode of ['no-cache', 'reload']) {
    const response = await fetch(new URL(name, scope), { cache: mode });
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const body = await response.clone().arrayBuffer();
    if ((await sha256(body)) === hash) return response;
  }
  throw new Error(`${name}: the server sends a different file than this build's`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // All files are fetched and checked before any goes into the cache.
    const names = Object.keys(STAMP.files);
    const responses = await Promise.all(names.map((n) => fetchChecked(n, STAMP.files[n])));
    await caches.delete(CACHE); // a previous, interrupted install of this build
    const cache = await caches.open(CACHE);
    await Promise.all(names.map((n, i) => cache.put(new URL(n, scope), responses[i])));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
  })());
});

// The page asks for the waiting build when the player accepts the update.
self.addEventListener('message', (event) => {
  if (event.data === 'activate') self.skipWaiting();
});

// This build's files come from this build's cache only; the address's
// options (?scale=1, ...) do not make a different page. Anything else goes
// to the network as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '') name = 'index.html';
  if (!(name in STAMP.files)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(new URL(name, scope));
    return hit || fetch(request);
  })());
});
