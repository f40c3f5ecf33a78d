// The offline copy of the game: every file of the build is kept in the cache at the first visit,
// and served from it when the network is gone. A newer build (other file contents at the same
// names) is picked up on the next visit with a network: answers from the server win while it
// answers, and refresh the cache. The page's own headers (cross-origin isolation, which the
// game's threads need) are kept on cached answers.
var CACHE = 'kovra-build';
var FILES = ['./', 'index.html', 'kovra-page.js', 'kovra.js', 'kovra.worker.js', 'kovra.wasm', 'kovra.data',
             'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

function isolated(response) {
  if (!response || response.type === 'opaque') return response;
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers: headers});
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page with its query (?seed=7) is the same file as the page without.
  var key = url.pathname.endsWith('/') ? new Request(url.origin + url.pathname) : request;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function (cache) { cache.put(key, copy); });
    }
    return isolated(response);
  }).catch(function () {
    return caches.open(CACHE).then(function (cache) {
      return cache.match(key, {ignoreSearch: true});
    }).then(function (cached) {
      return cached ? isolated(cached) : Response.error();
    });
  }));
});
