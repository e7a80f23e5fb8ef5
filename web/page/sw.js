// The offline copy of one build of the game (web/make_site.py fills in BUILD:
// the build's id and its files, every one but the page under a name that
// carries its content's hash).
//
// Installing fetches the page and every file of the build into one cache,
// "dominoes-<id>", and checks each against its build: the page must name
// this build's id, a hashed file must hash to its name. Anything else fails
// the install as a whole (the cache is dropped), so a cache never holds two
// builds. Each cache carries a record (RECORD): its place in the order of
// installs and whether it is whole, written whole only once every file is in.
//
// A start runs the newest whole build kept, whichever worker answers it: the
// browser hands a new build's worker the pages only once the old worker has
// no work and has stopped, which may be minutes away (Chromium restarts the
// old worker for each request of its pages, and a restarted old worker waits
// out its 30 s idle delay, or the five-minute limit with DevTools attached).
// So the old worker itself answers the next start with the new build's page,
// and every hashed name from whichever cache holds it (a hashed name means one
// content, so this never mixes builds); the page only asks for its own build's
// names. Serving a newer build drops the older builds' caches. Once a start
// has drawn its first frame, the page asks a waiting worker to take over
// (page.js), and activating drops every older cache too.
"use strict";

const BUILD = /*@build@*/null;
const PREFIX = "dominoes-";
const CACHE = PREFIX + BUILD.id;
const PAGE = "./";
const RECORD = "build-record.json";
const HASHED = /\.([0-9a-f]{16})\.[A-Za-z0-9]+$/;
// The build's files whose names carry no hash: answered from the build a start runs.
const PLAIN = BUILD.files.filter((name) => !HASHED.test(name));

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

async function fetchChecked(name) {
  // The hashed files may come from the HTTP cache (their names never change
  // content); the page and favicon.ico are revalidated.
  const response = await fetch(name, { cache: HASHED.test(name) ? "default" : "no-cache" });
  if (!response.ok) throw new Error(name + ": HTTP " + response.status);
  const body = await response.clone().arrayBuffer();
  const hashed = HASHED.exec(name);
  if (hashed && !(await sha256(body)).startsWith(hashed[1])) throw new Error(name + ": not the file of its name");
  if (name === PAGE && !new TextDecoder().decode(body).includes('"' + BUILD.id + '"'))
    throw new Error("the page served is of another build");
  return response;
}

function record(order, whole) {
  return new Response(JSON.stringify({ order, whole }), { headers: { "Content-Type": "application/json" } });
}

// The builds' caches, newest install first: { name, order, whole }. A cache
// without a readable record (one of an older worker, or an install that
// stopped before its first write) has order 0 and is never whole.
async function kept() {
  const found = [];
  for (const name of await caches.keys()) {
    if (!name.startsWith(PREFIX)) continue;
    let order = 0, whole = false;
    try {
      const hit = await caches.match(RECORD, { cacheName: name });
      const text = hit ? await hit.text() : "";
      const value = text.length > 0 && text.length < 256 ? JSON.parse(text) : null;
      if (value && typeof value === "object" && Number.isSafeInteger(value.order) && value.order > 0) {
        order = value.order;
        whole = value.whole === true;
      }
    } catch (e) { /* unreadable: order 0 */ }
    found.push({ name, order, whole });
  }
  return found.sort((a, b) => b.order - a.order);
}

// The cache of the build a start runs: the newest whole one, else this
// worker's own (which then may be partly there: its misses go to the network).
async function running() {
  let builds = [];
  try {
    builds = await kept();
  } catch (e) {
    console.warn("dominoes: the offline copies cannot be listed (" + e.message + "); using this build's");
  }
  return { newest: builds.find((b) => b.whole), builds };
}

async function dropOlder(builds, order) {
  for (const b of builds)
    if (b.order > 0 && b.order < order) await caches.delete(b.name).catch(() => {});
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    try {
      const responses = await Promise.all([PAGE, ...BUILD.files].map(async (name) => [name, await fetchChecked(name)]));
      const order = 1 + Math.max(0, ...(await kept()).map((b) => b.order));
      const cache = await caches.open(CACHE);
      await cache.put(RECORD, record(order, false));
      for (const [name, response] of responses) await cache.put(name, response);
      await cache.put(RECORD, record(order, true));
    } catch (e) {
      await caches.delete(CACHE).catch(() => {});
      // Said on the pages that asked for it (their console, page.js).
      const text = "build " + BUILD.id + " is not kept for offline play (" + e.message + "); playing from the network";
      for (const client of await self.clients.matchAll({ includeUncontrolled: true }))
        client.postMessage({ dominoes: "not-kept", text });
      throw e;
    }
  })());
});

// Every older build's cache goes, and any cache without a record; a newer
// one (installing, or installed after this one) stays.
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const builds = await kept();
    const own = builds.find((b) => b.name === CACHE);
    for (const b of builds)
      if (b.name !== CACHE && (b.order === 0 || (own && b.order < own.order))) await caches.delete(b.name);
  })());
});

// A start that has drawn its first frame asks the waiting worker to take over.
self.addEventListener("message", (event) => {
  if (event.data === "dominoes-take-over") self.skipWaiting();
});

// From the cache named, else from the network: a damaged or emptied cache
// still plays (from the network), and never with another build's files.
async function answer(cacheName, name, request) {
  try {
    const hit = await caches.match(name, { cacheName });
    if (hit && hit.ok) return hit;
  } catch (e) {
    console.warn("dominoes: the offline copy cannot be read (" + e.message + "); loading from the network");
  }
  return fetch(request);
}

// A hashed name from any build's cache that holds it whole, else the network.
async function answerHashed(name, request) {
  try {
    for (const cacheName of await caches.keys()) {
      if (!cacheName.startsWith(PREFIX)) continue;
      const hit = await caches.match(name, { cacheName });
      if (hit && hit.ok) return hit;
    }
  } catch (e) {
    console.warn("dominoes: the offline copy cannot be read (" + e.message + "); loading from the network");
  }
  return fetch(request);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === "navigate") {
    if (name !== "" && name !== "index.html") return;
    const choice = running();
    event.respondWith(choice.then(({ newest }) => answer(newest ? newest.name : CACHE, PAGE, request)));
    event.waitUntil(choice.then(({ newest, builds }) => newest && dropOlder(builds, newest.order)));
  } else if (PLAIN.includes(name)) {
    event.respondWith(running().then(({ newest }) => answer(newest ? newest.name : CACHE, name, request)));
  } else if (HASHED.test(name)) {
    event.respondWith(answerHashed(name, request));
  }
});
