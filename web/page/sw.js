// The offline copy of one build of the game (web/make_site.py fills in BUILD:
// the build's id and its files, every one but the page under a name that
// carries its content's hash).
//
// Installing fetches the page and every file of the build into one cache,
// "dominoes-<id>", and checks each against its build: the page must name
// this build's id, a hashed file must hash to its name. Anything else fails
// the install as a whole (the cache is dropped), so a cache never holds two
// builds. The page, once controlled, is always this cache's copy, and it
// only asks for this build's names, so one start never mixes two builds.
// A newer build's worker waits until the page asks it to take over at its
// next start (page.js); activating removes every other build's cache.
"use strict";

const BUILD = /*@build@*/null;
const PREFIX = "dominoes-";
const CACHE = PREFIX + BUILD.id;
const PAGE = "./";
const HASHED = /\.([0-9a-f]{16})\.[A-Za-z0-9]+$/;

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

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    try {
      const responses = await Promise.all([PAGE, ...BUILD.files].map(async (name) => [name, await fetchChecked(name)]));
      const cache = await caches.open(CACHE);
      for (const [name, response] of responses) await cache.put(name, response);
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

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
  })());
});

// The page of a newer build's start asks the waiting worker to take over.
self.addEventListener("message", (event) => {
  if (event.data === "dominoes-take-over") self.skipWaiting();
});

// From the cache, else from the network: a damaged or emptied cache still
// plays (from the network), and never with another build's files.
async function answer(name, request) {
  try {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(name);
    if (hit && hit.ok) return hit;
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
    if (name === "" || name === "index.html") event.respondWith(answer(PAGE, request));
    return;
  }
  if (BUILD.files.includes(name)) event.respondWith(answer(name, request));
});
