// Keeps this build's files for offline play; a new build (another cache name) replaces them.
const CACHE = "kurvo-@BUILD_ID@";
const FILES = ["./", "index.html", "kurvo.js", "kurvo.wasm", "kurvo.data", "manifest.webmanifest", "icon.svg",
               "icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("kurvo-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cached copy first (the page's address options do not change the files), else the network.
// A fallback font is fetched the first time a name needs it and kept from then on, offline too.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== location.origin) return;
  const keep = url.pathname.includes("/fonts/");
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request).then((response) => {
      if (keep && response.ok) cache.put(event.request, response.clone());
      return response;
    }))));
});
