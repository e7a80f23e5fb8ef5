// The page around the game (game.js / game.wasm / game.data), which it
// loads itself once it knows the browser can show it (WebGL 2).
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
  const loading = document.getElementById("loading");
  const status = document.getElementById("status");
  const fill = document.getElementById("fill");
  const message = document.getElementById("message");
  const canvas = document.getElementById("canvas");

  function showMessage(text) {
    loading.style.display = "none";
    message.textContent = text;
    message.style.display = "flex";
  }

  // WebGL 2 is checked before anything is downloaded.
  const probe = document.createElement("canvas");
  if (!probe.getContext("webgl2")) {
    showMessage("This game needs WebGL 2, which this browser does not offer (or has turned off). " +
                "Try a current Chrome, Firefox or Safari, or turn on hardware acceleration.");
    window.dominoesPage = { failed: "webgl2" };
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

  // Sound: Web Audio, started by the first touch, click or key.
  const sound = { context: null, buffers: {}, loading: {}, playing: new Set() };
  function unlockAudio() {
    if (sound.context) { if (sound.context.state === "suspended") sound.context.resume(); return; }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    sound.context = new Context();
    sound.context.resume();
    for (const name of ["dominoesfalling", "fail", "complete"]) clip(name);
  }
  for (const type of ["touchend", "mousedown", "keydown"])
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });

  function clip(name) {
    if (sound.buffers[name] || sound.loading[name] || !sound.context) return sound.buffers[name];
    if (!/^[A-Za-z0-9_-]{1,64}$/.test(name)) return undefined;
    sound.loading[name] = true;
    try {
      const bytes = Module.FS.readFile("/assets/sounds/" + name + ".wav");
      sound.context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
        .then((buffer) => { sound.buffers[name] = buffer; })
        .catch((e) => console.warn("sound " + name + ": " + e));
    } catch (e) {
      console.warn("sound " + name + ": not packaged");
    }
    return undefined;
  }

  window.dominoesPage = {
    firstFrameAt: 0,
    soundsPlayed: [],  // the clips started, in order
    audioState() { return sound.context ? sound.context.state : "none"; },
    ready() {
      this.firstFrameAt = performance.now();
      loading.style.display = "none";
    },
    noWebGL() {
      showMessage("This game needs WebGL 2, which this browser does not offer.");
    },
    quit() {
      leaving = true;
      showMessage("Thanks for playing.");
      history.go(-2);
    },
    playSound(name, volume) {
      if (!sound.context) return;
      const buffer = clip(name);
      if (!buffer) return;  // still decoding: this one is dropped
      const source = sound.context.createBufferSource();
      source.buffer = buffer;
      const gain = sound.context.createGain();
      gain.gain.value = Math.max(0, Math.min(1, volume));
      source.connect(gain).connect(sound.context.destination);
      sound.playing.add(source);
      source.onended = () => sound.playing.delete(source);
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
    // The buttons on screen and the ads' close buttons, in CSS pixels.
    describe() {
      return JSON.parse(Module.UTF8ToString(Module._dominoes_describe()));
    },
  };

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      // "Downloading data... (received/total)"
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) fill.style.width = Math.round(100 * Number(m[1]) / Number(m[2])) + "%";
      if (text) status.textContent = text.replace(/\s*\(.*\)$/, "").replace("Downloading data...", "Loading…");
    },
    onAbort(what) { showMessage("The game stopped: " + what); },
  };
  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    showMessage("The graphics context was lost. Reload the page to play on.");
  });

  // The game itself, only now that the page can show it.
  const script = document.createElement("script");
  script.src = "game.js";
  script.async = true;
  script.onerror = () => showMessage("The game could not be loaded. Check the connection and reload the page.");
  document.body.appendChild(script);
})();
