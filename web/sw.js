// The page's service worker: keeps one build's files in a cache named after
// the build version, so the game starts and plays with no network after one
// visit. A new build changes this file; the browser then installs the new
// version in the background (its files fetched into a new cache) while the
// old one keeps serving, and the new one takes over at the next start, when
// the old caches are deleted.
'use strict';

const VERSION = '@SB_VERSION@';
const PREFIX = 'sketchbloom-';
const CACHE = PREFIX + VERSION;
const FILES = @SB_FILES@;

self.addEventListener('install', (event) => {
  // "no-cache": the browser revalidates what it already holds (a 304 costs
  // no body), so the first visit's files are not downloaded twice.
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim())
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  // Only the page itself stands for a navigation; other addresses go to the network.
  const page = request.mode === 'navigate' && url.pathname === scope.pathname;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache
        .match(page ? './' : request, { ignoreSearch: page, ignoreVary: true })
        .then((hit) => hit || fetch(request))
    )
  );
});
