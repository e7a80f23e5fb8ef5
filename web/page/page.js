// The page around the game (game.js / game.wasm / game.data), which it
// loads itself once it knows the browser can play it (WebAssembly tail calls
// and WebGL 2) and which build it runs (the service worker, sw.js).
//
// window.dominoesNative is the seam of the native bridge: the game calls
// callStatic(className, method, args) for every call that an Android build
// makes to the maker's Java class (analytics events, the configuration,
// share and mail). This default records the calls in `calls` and announces
// each as a "dominoes-native" event on window; a phone app's web view
// replaces it with its own bridge before game.js loads (docs/web.md).
"use strict";

if (!window.dominoesNative) {
  window.dominoesNative = {
    calls: [],
    callStatic(className, method, args) {
      const call = { className, method, args };
      this.calls.push(call);
      window.dispatchEvent(new CustomEvent("dominoes-native", { detail: call }));
    },
  };
}

(function () {
  // The page's own texts, in the game's two languages.
  const TEXTS = {
    en: {
      loading: "Loading…",
      turn: "Turn your phone upright to play",
      browsers: "The game plays in Safari 18.2 or later, Chrome 112 or later and Firefox 121 or later.",
      noWebGL: "This game needs WebGL 2, which this browser does not offer (or has turned off: " +
               "turning on hardware acceleration may help).",
      noTailCalls: "This game needs WebAssembly tail calls, which this browser does not support.",
      failed: "The game could not be loaded. Check the connection and reload the page.",
      stopped: "The game stopped: ",
      contextLost: "The graphics context was lost. Reload the page to play on.",
      thanks: "Thanks for playing.",
      noStorage: "This browser cannot save your progress: play on, but what you reach now is not kept " +
                 "once the page is closed.",
    },
    zh: {
      loading: "加载中…",
      turn: "请把手机竖过来玩",
      browsers: "可以玩这个游戏的浏览器：Safari 18.2 及以上、Chrome 112 及以上、Firefox 121 及以上。",
      noWebGL: "这个游戏需要 WebGL 2，此浏览器没有提供（或已关闭；打开硬件加速也许有用）。",
      noTailCalls: "这个游戏需要 WebAssembly 尾调用，此浏览器不支持。",
      failed: "游戏无法加载。请检查网络连接，然后重新加载页面。",
      stopped: "游戏已停止：",
      contextLost: "图形上下文丢失。请重新加载页面继续玩。",
      thanks: "感谢游玩。",
      noStorage: "此浏览器无法保存进度：可以继续玩，但关闭页面后，现在的进度不会保留。",
    },
  };
  // Chosen as the game chooses its language: ?lang=, else the player's
  // choice in the game's settings (stored as "dominoes:language"), else the
  // browser's first language.
  function pageLanguage() {
    const asked = new URLSearchParams(window.location.search).get("lang");
    let chosen = null;
    try { chosen = window.localStorage.getItem("dominoes:language"); } catch (e) {}
    chosen = chosen === "s:zh" || chosen === "s:en" ? chosen.slice(2) : null;
    const locale = (asked || chosen || (navigator.languages && navigator.languages[0]) || navigator.language || "").trim();
    return /^(zh|chinese)/i.test(locale) ? "zh" : "en";
  }
  const language = pageLanguage();
  let T = TEXTS[language];
  document.documentElement.lang = language === "zh" ? "zh-Hans" : "en";

  const build = window.dominoesBuild || { id: "", files: {} };
  const loading = document.getElementById("loading");
  const status = document.getElementById("status");
  const fill = document.getElementById("fill");
  const message = document.getElementById("message");
  const notice = document.getElementById("notice");
  const turn = document.getElementById("turn");
  const canvas = document.getElementById("canvas");
  status.textContent = T.loading;
  turn.textContent = T.turn;

  function showMessage(text) {
    loading.style.display = "none";
    message.textContent = text;
    message.style.display = "flex";
  }

  // Double-tap and pinch zoom the page's texts, never the game: the canvas
  // takes touches itself (touch-action: none), Safari's gestures are
  // cancelled, a second finger and a double tap on the page do nothing.
  for (const type of ["gesturestart", "gesturechange", "gestureend"])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("touchmove", (e) => { if (e.touches.length > 1) e.preventDefault(); }, { passive: false });
  document.addEventListener("dblclick", (e) => e.preventDefault(), { passive: false });

  // What the game needs, checked before anything is downloaded.
  // The smallest module with a tail call (return_call 0).
  const TAIL_CALL = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 6, 1, 4, 0, 18, 0, 11]);
  let tailCalls = false;
  try { tailCalls = typeof WebAssembly === "object" && WebAssembly.validate(TAIL_CALL); } catch (e) {}
  const webgl2 = !!document.createElement("canvas").getContext("webgl2");
  if (!tailCalls || !webgl2) {
    showMessage((webgl2 ? T.noTailCalls : T.noWebGL) + " " + T.browsers);
    window.dominoesPage = { failed: webgl2 ? "tail-calls" : "webgl2", language };
    return;
  }

  // The browser's back action is the game's back key: the page keeps one
  // history entry of its own and takes it back each time it is popped.
  history.replaceState({ dominoes: "base" }, "");
  history.pushState({ dominoes: "game" }, "");
  let leaving = false;
  window.addEventListener("popstate", () => {
    if (leaving) return;
    history.pushState({ dominoes: "game" }, "");
    if (window.Module && Module._dominoes_back) Module._dominoes_back();
  });

  // Sound: Web Audio, started by the first touch, click or key; suspended
  // while the page is hidden and resumed when it shows again, from
  // "suspended" or from iOS's "interrupted" (a call, another app's sound).
  //
  // Making a buffer source is what a clip costs (on a phone's CPU a
  // millisecond and more; starting a made one costs next to nothing), and
  // clips start in the middle of the world's step: so each decoded clip
  // keeps READY_SOURCES sources made ahead for each volume it plays at (its
  // buffer set, connected to the volume's kept gain), made up again as its
  // clips end. A clip playing more often at once, or at a volume for the
  // first time, makes its source when it starts.
  const READY_SOURCES = 3;
  const SHARED_GAINS = 8;  // volumes with a gain node kept; others get one per clip
  const sound = { context: null, buffers: {}, loading: {}, playing: new Set(),
                  gains: new Map(), ready: new Map() };  // ready: "clip@volume" -> sources
  function resumeAudio() {
    const context = sound.context;
    if (context && (context.state === "suspended" || context.state === "interrupted") && !document.hidden)
      context.resume().catch((e) => console.warn("sound: cannot resume: " + e));
  }
  function unlockAudio() {
    if (sound.context) { resumeAudio(); return; }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    sound.context = new Context();
    sound.context.resume();
    for (const name of ["dominoesfalling", "fail", "complete"]) clip(name);
  }
  for (const type of ["touchend", "mousedown", "keydown"])
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });

  // The world stops while the page is hidden or asks to be turned upright,
  // and goes on where it was: the game asks paused() before each step, and
  // the first frame after a pause counts no time.
  const upright = window.matchMedia("(orientation: landscape) and (max-height: 500px) and (pointer: coarse)");
  let resumed = false;
  function showTurn() {
    document.body.classList.toggle("turn", upright.matches);
    resumed = true;
  }
  upright.addEventListener("change", showTurn);
  showTurn();
  document.addEventListener("visibilitychange", () => {
    resumed = true;
    if (document.hidden) {
      if (sound.context && sound.context.state === "running")
        sound.context.suspend().catch((e) => console.warn("sound: cannot suspend: " + e));
    } else {
      resumeAudio();
    }
  });

  function clip(name) {
    if (sound.buffers[name] || sound.loading[name] || !sound.context) return sound.buffers[name];
    if (!/^[A-Za-z0-9_-]{1,64}$/.test(name)) return undefined;
    sound.loading[name] = true;
    try {
      const bytes = Module.FS.readFile("/assets/sounds/" + name + ".wav");
      sound.context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
        .then((buffer) => { sound.buffers[name] = buffer; prepare(name, 1); })
        .catch((e) => console.warn("sound " + name + ": " + e));
    } catch (e) {
      console.warn("sound " + name + ": not packaged");
    }
    return undefined;
  }

  // A gain node for `volume` (0..1) into the speakers: one kept per volume,
  // for up to SHARED_GAINS volumes; past those, one for the caller alone.
  function gainFor(volume) {
    let gain = sound.gains.get(volume);
    if (gain) return gain;
    gain = sound.context.createGain();
    gain.gain.value = volume;
    gain.connect(sound.context.destination);
    if (sound.gains.size < SHARED_GAINS) sound.gains.set(volume, gain);
    return gain;
  }
  // A source for the clip, not started. When it has played (or was
  // stopped) it leaves the playing set and the clip's ready sources are
  // made up again, in that event's own task: never inside a frame.
  function makeSource(name, buffer, volume) {
    const source = sound.context.createBufferSource();
    source.buffer = buffer;
    source.connect(gainFor(volume));
    source.onended = () => {
      sound.playing.delete(source);
      prepare(name, volume);
    };
    return source;
  }
  // The clip's ready sources at `volume` made up to READY_SOURCES (for the
  // volumes with a kept gain; past those a source is made as it starts).
  function prepare(name, volume) {
    const buffer = sound.buffers[name];
    if (!buffer || !sound.context || sound.context.state === "closed") return;
    if (!sound.gains.has(volume) && sound.gains.size >= SHARED_GAINS) return;
    const key = name + "@" + volume;
    let ready = sound.ready.get(key);
    if (!ready) sound.ready.set(key, (ready = []));
    while (ready.length < READY_SOURCES) ready.push(makeSource(name, buffer, volume));
  }
  window.dominoesPage = {
    firstFrameAt: 0,
    language,
    build: build.id,
    soundsPlayed: [],  // the clips started, in order
    notices: 0,  // the storage notices shown
    audioState() { return sound.context ? sound.context.state : "none"; },
    ready() {
      this.firstFrameAt = performance.now();
      loading.style.display = "none";
      started();
    },
    // Whether the world waits (hidden, or held sideways); the frame after a pause counts no time.
    paused() {
      const waiting = document.hidden || upright.matches;
      if (waiting) return true;
      if (resumed) { resumed = false; return true; }
      return false;
    },
    noWebGL() {
      showMessage(T.noWebGL + " " + T.browsers);
    },
    // The player chose another language in the game: the page's own texts follow.
    setLanguage(code) {
      if (!TEXTS[code] || code === this.language) return;
      this.language = code;
      T = TEXTS[code];
      document.documentElement.lang = code === "zh" ? "zh-Hans" : "en";
      turn.textContent = T.turn;
      status.textContent = T.loading;
      if (notice.style.display === "block") notice.textContent = T.noStorage;
    },
    // The browser keeps nothing this visit stores: said once, and the game plays on.
    storageRefused() {
      if (this.notices) return;
      this.notices += 1;
      notice.textContent = T.noStorage;
      notice.style.display = "block";
      setTimeout(() => { notice.style.display = "none"; }, 8000);
    },
    quit() {
      leaving = true;
      showMessage(T.thanks);
      history.go(-2);
    },
    playSound(name, volume) {
      if (!sound.context || sound.context.state !== "running") return;
      const buffer = clip(name);
      if (!buffer) return;  // still decoding: this one is dropped
      const level = Math.max(0, Math.min(1, volume));
      const ready = sound.ready.get(name + "@" + level);
      const source = ready && ready.length ? ready.pop() : makeSource(name, buffer, level);
      sound.playing.add(source);
      source.start();
      this.soundsPlayed.push(name);
    },
    // The game's sound switched off: every clip still playing stops now.
    stopSounds() {
      for (const source of sound.playing) {
        try { source.stop(); } catch (e) { /* already ended */ }
      }
      sound.playing.clear();
      this.soundsStopped += 1;
    },
    soundsStopped: 0,  // how often the game stopped the clips playing
    // The buttons on screen and the ads' close buttons, in the page's CSS
    // pixels (the canvas sits inside the safe area), and the canvas's size.
    describe() {
      const shown = JSON.parse(Module.UTF8ToString(Module._dominoes_describe()));
      const at = canvas.getBoundingClientRect();
      for (const box of [...(shown.buttons || []), ...(shown.adCloseButtons || [])]) {
        box.x += at.left;
        box.y += at.top;
      }
      return shown;
    },
    // The animation frames since the last call, part by part (what the world
    // steps and the drawing cost, whether a picture was drawn), and how many
    // frames and pictures there were in all: for benchmarks and tests.
    frameStats() {
      return JSON.parse(Module.UTF8ToString(Module._dominoes_frame_stats()));
    },
  };

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // This build's files under their hashed names (web/make_site.py).
    locateFile: (path, prefix) => (prefix || "") + (build.files[path] || path),
    setStatus(text) {
      // "Downloading data... (received/total)"
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) fill.style.width = Math.round(100 * Number(m[1]) / Number(m[2])) + "%";
      status.textContent = T.loading;
    },
    onAbort(what) { showMessage(T.stopped + what); },
  };
  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    showMessage(T.contextLost);
  });

  // The offline copy: the service worker (sw.js). It answers each start with
  // the newest build it keeps whole, so this page is that build and loads its
  // own files at once; a newer build's worker that is installed and waiting is
  // asked to take over once this start has drawn its first frame, when the
  // game has everything it loads and the take-over changes nothing of it.
  function keepOffline() {
    if (!("serviceWorker" in navigator) || !build.id) return Promise.resolve(null);
    const refused = (e) => {
      console.warn("dominoes: no offline copy on this browser (" + ((e && e.message) || e) + "); playing from the network");
      return null;
    };
    try {
      navigator.serviceWorker.addEventListener("message", (event) => {
        if (event.data && event.data.dominoes === "not-kept") console.warn("dominoes: " + event.data.text);
      });
      navigator.serviceWorker.startMessages();
      return navigator.serviceWorker.register("sw.js").then((registration) => {
        // Each start looks for a newer build (run whole at the start after it is kept).
        registration.update().catch(() => {});
        return registration;
      }, refused);
    } catch (e) {
      return Promise.resolve(refused(e));
    }
  }
  const offline = keepOffline();
  // Called by ready(), at this start's first frame.
  function started() {
    offline.then((registration) => {
      if (registration && registration.waiting && navigator.serviceWorker.controller)
        registration.waiting.postMessage("dominoes-take-over");
    });
  }

  // The game itself, only now that the page can show it.
  const script = document.createElement("script");
  script.src = Module.locateFile("game.js", "");
  script.async = true;
  script.onerror = () => showMessage(T.failed);
  document.body.appendChild(script);
})();
