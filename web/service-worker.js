// The site kept for play without a network: every file of the site in a
// cache named after the site's version, which the build stamps below from
// the files' contents (web/stamp_worker.mjs). A rebuilt site has another
// version, so the browser installs this worker anew; the new worker fills
// its own cache and, once it takes over, removes the caches of the others.
// Requests are answered from the cache, the network only for what it lacks.
'use strict';

const version = 'unstamped';
const files = [];
const cacheName = 'quarndellix-' + version;

// Past the browser's HTTP cache, which may still hold the files of the
// site before.
self.addEventListener('install', function (event) {
  const requests = ['./'].concat(files).map(function (file) {
    return new Request(file, { cache: 'reload' });
  });
  event.waitUntil(caches.open(cacheName)
    .then(function (cache) { return cache.addAll(requests); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('quarndellix-') && name !== cacheName;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's query is the game's command line: any query is the same page.
self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(cacheName).then(function (cache) {
    return cache.match(request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(request);
    });
  }));
});
