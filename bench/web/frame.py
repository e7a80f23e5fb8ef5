#!/usr/bin/env python3
"""A phone's frame: what one 1/60 s frame of play costs under CPU throttling, and what still screens cost.

usage: bench/web/frame.py [SITE_DIR...] [--rounds N] [--rates 1,4,6] [--desktop PROGRAM] [--skip-still]
       bench/web/frame.py [SITE_DIR...] --gl-calls [--rates 1,6]

Debian's headless Chromium (chromium-driver, python3-selenium; scripts/deps
--browser installs both) at 390 x 844 CSS pixels, pixel ratio 3, touch, as
tests/web/browser_test.py sets it up.

- Ball runs: level 1 and the busiest level (the most dominoes), each played
  to its stored solution from a fresh page, under DevTools CPU throttling
  (Emulation.setCPUThrottlingRate) at every rate in one interleaved run
  (rate after rate, round after round). Per 1/60 s frame, from the game's
  own timings (window.dominoesPage.frameStats(), frontend/FrameStats.h):
  the world step (one fixed 1/60 s world frame, physics included; its
  physics part beside it) and the drawing submission (collecting and
  signing what is drawn, the 3D scene, the UI and ads), each median and
  p95, their sum per frame, and the ratio of each to the 1 x figure.
  Software WebGL here runs far below 60 animation frames a second, so an
  animation frame runs several steps: the figures take one step and one
  drawing. From outside: the animation-frame callbacks' durations (a
  wrapped requestAnimationFrame), beside the game's own sum for the same
  callbacks (steps + drawing), so the two can be compared.
- The throttling itself: a fixed JavaScript loop (plain arithmetic, about
  1.5 ms at 1 x), timed in the page at every rate after the ball runs, so
  that the table's ratios can be read against what a rate really does to
  compute on this machine (here 6 x made the loop 7.2 times as long).
- Still screens (1 x): the title screen, a finger held still while aiming,
  a settled board after a won level, beside two pages of the same size for
  the browser's own floor (a blank page; one that only runs an empty
  requestAnimationFrame loop): pictures drawn per second, the loop's ticks
  and animation frames per second, and the main thread's busy share two
  ways: DevTools Performance.getMetrics TaskDuration (the renderer main
  thread's task time, DevTools' own commands included; nothing polls the
  page during the measured seconds) over the wall time, and the CPU time of
  the renderer processes' main threads from /proc (no DevTools involved:
  the busiest renderer's, the page's), with the CPU of all the browser's
  processes beside it, in cores (those that ended meanwhile left out).
  `--rates=` leaves out the ball runs: the still screens alone take about
  a minute.
- Window (when PROGRAM is built and Xvfb is there): the title screen and a
  finger held still for 5 s in the window: pictures drawn per second and
  the main thread's work (the frame statistics' world and drawing time)
  over the wall time, the main thread's CPU time from /proc over the
  second half of the run (event polling, pacing and swapping included),
  plus the whole run's CPU time.

- --gl-calls (instead of the above): the WebGL calls of each drawn
  animation frame of the busiest level's ball run, counted by a wrapper
  around every WebGL 2 method: calls a frame (median) by name, the state
  queries among them (getParameter, getError, isEnabled and the like: each a
  synchronous round trip to the GPU process in Chromium), and the time spent
  inside the calls (the wrapper's own cost included, so only for comparing),
  in all and by name (the mean a frame).

Several SITE_DIRs (builds to compare): every run is made on each site in
turn before the next, so a loaded machine's drift falls on all of them
alike; a table per site.

The ball runs' figures follow the machine's load (here much of it the
browser's own software rasterizer, on several cores): each run's line on
stderr and the table say the 1-minute load average they ran under.

Reports only; nothing here asserts a time.
"""
import argparse
import contextlib
import json
import math
import os
import pathlib
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "web"))
import browser_test  # noqa: E402  the same Chromium set-up as the browser test

PHONE = dict(browser_test.PHONE, deviceScaleFactor=3)

# Times every animation-frame callback of the page from outside the game.
RAF_PROBE = """
(() => {
  const raf = window.requestAnimationFrame.bind(window);
  window.__rafDurations = [];
  window.requestAnimationFrame = (callback) => raf((t) => {
    const start = performance.now();
    try { callback(t); } finally { window.__rafDurations.push(performance.now() - start); }
  });
})();
"""


# Counts and times every WebGL 2 call, per animation frame that made any.
GL_PROBE = """
(() => {
  const proto = WebGL2RenderingContext.prototype;
  const gl = window.__glCalls = {frames: [], current: null};
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.value !== "function" || name === "constructor") continue;
    const f = d.value;
    proto[name] = function (...args) {
      const start = performance.now();
      try { return f.apply(this, args); } finally {
        const c = gl.current;
        if (c) {
          const ms = performance.now() - start;
          c.ms += ms;
          c.calls[name] = (c.calls[name] || 0) + 1;
          c.times[name] = (c.times[name] || 0) + ms;
        }
      }
    };
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    gl.current = {calls: {}, times: {}, ms: 0};
    try { callback(t); } finally {
      if (Object.keys(gl.current.calls).length) gl.frames.push(gl.current);
      if (gl.frames.length > 2000) gl.frames.shift();
      gl.current = null;
    }
  });
})();
"""
# Calls that answer with the GPU process's state: a round trip each.
GL_QUERIES = ("getParameter", "getError", "isEnabled", "getIndexedParameter", "getBufferSubData", "readPixels",
              "getUniform", "getVertexAttrib", "getTexParameter", "getFramebufferAttachmentParameter",
              "checkFramebufferStatus", "getUniformLocation", "getAttribLocation", "getProgramParameter",
              "getShaderParameter", "getSyncParameter", "clientWaitSync", "finish")


def percentile(values, q):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(q * len(ordered)) - 1))]


def dominoes_in(level):
    """The level's dynamic bodies but the ball: its dominoes."""
    scene = json.loads((ROOT / "assets" / "scenes" / ("level%02d.json" % level)).read_text())

    def bodies(objects):
        return sum(sum(1 for c in o.get("components", []) if c.get("type") == "Rigidbody") +
                   bodies(o.get("children", [])) for o in objects)

    return bodies(scene["objects"]) - 1


def busiest_level():
    levels = sorted(int(p.stem[5:]) for p in (ROOT / "assets" / "scenes").glob("level[0-9][0-9].json"))
    return max(levels, key=lambda n: (dominoes_in(n), -n))


class Phone(browser_test.Browser):
    def __init__(self):
        super().__init__()
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RAF_PROBE})
        self.driver.execute_cdp_cmd("Performance.enable", {})

    def throttle(self, rate):
        self.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})

    def stats(self):
        """The frames since the last reading (the game's own records) and the callbacks timed from outside."""
        text = self.js("return window.dominoesPage.frameStats ? JSON.stringify(window.dominoesPage.frameStats()) : null")
        outside = self.js("const d = window.__rafDurations || []; window.__rafDurations = []; return d")
        return (json.loads(text) if text else None), outside

    def task_seconds(self):
        metrics = self.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

    def start_level(self, url, level):
        self.driver.get(url + "favicon.ico")
        self.js("window.localStorage.clear()")
        if level > 1:
            self.js("window.localStorage.setItem('dominoes:level', 'i:%d')" % level)
        self.load(url)
        self.tap_button("Play")
        self.wait_for(lambda: self.button("Play") is None, "the title to go")


@contextlib.contextmanager
def served(site):
    """The site on the loopback server (web/serve.py): its URL."""
    server = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), site, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        yield "http://" + server.stdout.readline().split("http://", 1)[1].split()[0]
    finally:
        server.kill()
        server.wait()


@contextlib.contextmanager
def phoned():
    phone = Phone()
    try:
        yield phone
    finally:
        phone.close()


def ball_run(phone, url, level, rate, seconds):
    """Plays `level` to its stored solution at CPU throttling `rate`; the records of the ball's run."""
    phone.throttle(1)
    phone.start_level(url, level)
    phone.throttle(rate)
    phone.stats()
    phone.drag(*browser_test.level_solution(level))
    phone.stats()  # from the release on
    deadline = time.monotonic() + seconds * max(1, rate / 2)
    records, outside = [], []
    while time.monotonic() < deadline and "level%d_success" % level not in phone.events():
        time.sleep(0.5)
        inside, raf = phone.stats()
        records += inside["records"] if inside else []
        outside += raf
    inside, raf = phone.stats()
    records += inside["records"] if inside else []
    outside += raf
    phone.throttle(1)
    return records, outside


def cpu_seconds(pid, thread=None):
    """User and system CPU seconds so far of a process, or of one of its threads (/proc)."""
    stat = f"/proc/{pid}/task/{thread}/stat" if thread else f"/proc/{pid}/stat"
    fields = pathlib.Path(stat).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def browser_cpu(phone):
    """The browser's processes (/proc): {pid: (CPU seconds so far, of them its main thread's or None when
    the process is no renderer)}."""
    parents = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            with contextlib.suppress(OSError):
                parents.setdefault(int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1]), []).append(
                    int(entry.name))
    found = {}
    todo = list(parents.get(phone.driver.service.process.pid, []))
    while todo:
        pid = todo.pop()
        todo += parents.get(pid, [])
        with contextlib.suppress(OSError):
            renderer = b"--type=renderer" in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
            # (a process's main thread has the process's id)
            found[pid] = (cpu_seconds(pid), cpu_seconds(pid, pid) if renderer else None)
    return found


def cpu_between(before, after, wall):
    """The page's renderer main thread (the busiest renderer's) and all the browser's processes, in cores."""
    spent = {pid: (total - before.get(pid, (0, 0))[0],
                   None if main is None else main - (before.get(pid, (0, 0))[1] or 0))
             for pid, (total, main) in after.items()}
    return (max((main for _, main in spent.values() if main is not None), default=0) / wall,
            sum(total for total, _ in spent.values()) / wall)


def still(phone, seconds, game=True):
    """Over `seconds` of a still page: pictures drawn, loop ticks and animation frames a second, the
    main thread's busy share (DevTools TaskDuration; renderer main thread CPU) and the browser's cores."""
    if game:
        phone.stats()
    phone.js("window.__rafDurations = []")
    busy0, cpu0, wall0 = phone.task_seconds(), browser_cpu(phone), time.monotonic()
    time.sleep(seconds)
    busy1, cpu1, wall1 = phone.task_seconds(), browser_cpu(phone), time.monotonic()
    inside, outside = phone.stats() if game else (None, phone.js("return window.__rafDurations || []"))
    wall = wall1 - wall0
    records = inside["records"] if inside else []
    main, cores = cpu_between(cpu0, cpu1, wall)
    return dict(drawn=sum(1 for r in records if r["drawn"]) / wall, ticks=len(records) / wall,
                frames=len(outside) / wall, busy=(busy1 - busy0) / wall, main=main, cores=cores,
                callback=statistics.median(r["worldMs"] + r["prepareMs"] + r["sceneMs"] + r["uiMs"] for r in records)
                if records else 0)


# The browser's own floor for a still page of the phone's size.
BLANK_PAGE = "data:text/html,<!doctype html><body style='margin:0;background:%23234'></body>"
FRAME_LOOP_PAGE = ("data:text/html,<!doctype html><body style='margin:0;background:%23234'><script>"
                   "function f() { requestAnimationFrame(f); } requestAnimationFrame(f);</script></body>")


def still_screens(phone, url, seconds=5, label=""):
    print(f"\nweb{': ' + label if label else ''}: still screens at 1 x, {seconds} s each: pictures drawn, the loop's ticks and animation frames"
          " a second; main thread busy (DevTools TaskDuration; renderer main thread CPU from /proc); the"
          " browser's processes in cores")
    phone.throttle(1)
    rows = []
    for name, page in (("blank page", BLANK_PAGE), ("empty frame loop page", FRAME_LOOP_PAGE)):
        phone.driver.get(page)
        time.sleep(1)
        rows.append((name, still(phone, seconds, game=False)))
    phone.driver.get(url + "favicon.ico")
    phone.js("window.localStorage.clear()")
    phone.load(url)
    time.sleep(5)  # the page's own start (its service worker caching the build) is over
    rows.append(("title screen", still(phone, seconds)))
    phone.tap_button("Play")
    phone.wait_for(lambda: phone.button("Play") is None, "the title to go")
    page = phone.page()
    phone.touch("touchStart", page["width"] * 0.5, page["height"] * 0.75)
    phone.touch("touchMove", page["width"] * 0.52, page["height"] * 0.75)
    time.sleep(1)
    rows.append(("finger held still", still(phone, seconds)))
    phone.touch("touchEnd", page["width"] * 0.52, page["height"] * 0.75)
    phone.start_level(url, 1)
    phone.drag(*browser_test.level_solution(1))
    phone.wait_for_event("level1_success", 60)
    settle(phone)
    rows.append(("settled board (won)", still(phone, seconds)))
    for name, r in rows:
        print(f"  {name:22s} {r['drawn']:6.2f} drawn/s  {r['ticks']:3.0f} ticks/s  {r['frames']:3.0f} animation"
              f" frames/s  busy {r['busy'] * 100:4.1f} % (DevTools)  {r['main'] * 100:4.1f} % (main thread CPU)"
              f"  browser {r['cores']:.3f} cores  (ticks {r['callback']:.2f} ms median)")


def settle(phone, seconds=40):
    """Waits until a whole second passes without a picture (the board at rest)."""
    deadline = time.monotonic() + seconds
    phone.stats()
    while time.monotonic() < deadline:
        time.sleep(1)
        inside, _ = phone.stats()
        if inside and not any(r["drawn"] for r in inside["records"]):
            return


def summarize(runs, rates, label=""):
    """runs: {(scene, rate): [(records, outside), ...]} -> printed table."""
    print(f"\nweb{': ' + label if label else ''}: one 1/60 s frame of a ball run, headless Chromium, 390 x 844 at pixel ratio 3, touch;"
          " ms, median / p95 (ratio to 1 x)")
    print(f"  {'scene':22s} {'CPU':>4s} {'frames':>6s}  {'world step':>22s} {'of it physics':>15s}"
          f" {'drawing submission':>22s} {'step + drawing':>22s}   {'callback outside':>17s} {'game inside':>13s}")
    base = {}
    for (scene, rate), samples in runs.items():
        steps, physics, drawing, total, outside, inside_sum = [], [], [], [], [], []
        for records, raf in samples:
            for r in records:
                draw = r["prepareMs"] + r["sceneMs"] + r["uiMs"]
                if r["steps"] > 0:
                    steps.append(r["stepMs"])
                    physics.append(r["physicsMs"])
                if r["drawn"]:
                    drawing.append(draw)
                if r["steps"] > 0 and r["drawn"]:
                    total.append(r["stepMs"] + draw)
                inside_sum.append(r["worldMs"] + draw)
            outside += raf
        row = {"step": steps, "physics": physics, "drawing": drawing, "total": total}
        figures = {k: (statistics.median(v) if v else float("nan"), percentile(v, 0.95)) for k, v in row.items()}
        if rate == rates[0]:
            base[scene] = figures

        def cell(key):
            med, p95 = figures[key]
            b = base.get(scene, {}).get(key)
            ratio = f" ({med / b[0]:.1f}x)" if b and b[0] and rate != rates[0] else ""
            return f"{med:6.2f} / {p95:6.2f}{ratio:>7s}"

        drawn = [r for records, _ in samples for r in records if r["drawn"]]
        split = "  ".join("%s %.2f" % (k, statistics.median(r[k + "Ms"] for r in drawn) if drawn else float("nan"))
                          for k in ("prepare", "scene", "ui"))
        out_med = statistics.median(outside) if outside else float("nan")
        in_med = statistics.median(inside_sum) if inside_sum else float("nan")
        print(f"  {scene:22s} {rate:3g}x {len(total):6d}  {cell('step'):>22s} {figures['physics'][0]:6.2f} / "
              f"{figures['physics'][1]:6.2f} {cell('drawing'):>22s} {cell('total'):>22s}   "
              f"{out_med:7.2f} / {percentile(outside, 0.95):6.2f} {in_med:6.2f} ms   (drawing: {split})")


# A fixed piece of plain JavaScript (no allocation, no DOM, no WebGL), timed
# in the page: what a throttling rate really does to compute on this machine.
CALIBRATION = """
const n = arguments[0], repeats = arguments[1];
function work(n) { let x = 0; for (let i = 0; i < n; ++i) x = (x * 1103515245 + 12345) | 0; return x; }
work(n);
const took = [];
for (let r = 0; r < repeats; ++r) { const t = performance.now(); work(n); took.push(performance.now() - t); }
return took;
"""


def calibrate(phone, url, rates):
    """{rate: median ms} of the fixed loop (about 1.5 ms at 1 x here), on a blank page of the site's origin."""
    phone.driver.get(url + "favicon.ico")
    medians = {}
    for rate in sorted(set([1] + list(rates))):
        phone.throttle(rate)
        medians[rate] = statistics.median(phone.driver.execute_script(CALIBRATION, 200000, 100 if rate == 1 else 40))
    phone.throttle(1)
    return medians


def web(sites, rounds, rates, skip_still):
    with contextlib.ExitStack() as stack:
        urls = [stack.enter_context(served(site)) for site in sites]
        phone = stack.enter_context(phoned())
        busiest = busiest_level()
        scenes = [("level 1 (%d dominoes)" % dominoes_in(1), 1),
                  ("level %d (%d dominoes)" % (busiest, dominoes_in(busiest)), busiest)]
        runs = [{} for _ in sites]
        loads = [os.getloadavg()[0]]
        for round_ in range(rounds if rates else 0):
            for rate in rates:
                for name, level in scenes:
                    for site, url, site_runs in zip(sites, urls, runs):
                        site_runs.setdefault((name, rate), []).append(ball_run(phone, url, level, rate, 12))
                        loads.append(os.getloadavg()[0])
                        print(f"  round {round_ + 1}, {rate}x, {name}, {site}: "
                              f"{len(site_runs[(name, rate)][-1][0])} frames (load {loads[-1]:.1f})", file=sys.stderr)
        if rates and rounds:
            # The p95 figures follow the machine's load (the browser's own
            # software rasterizer included): said beside them.
            print(f"\nweb: the machine's load (1-minute average) during the ball runs: {min(loads):.1f} to {max(loads):.1f}")
            # DevTools' throttling stops the page's thread for (rate - 1)
            # times as long as it last ran, at the throttling thread's
            # wake-ups: how much slower that makes compute depends on the
            # machine (its signals' and timers' latency), so it is said too.
            medians = calibrate(phone, urls[0], rates)
            print("web: what the throttling does to a fixed JavaScript loop here: " + ", ".join(
                f"{rate:g}x -> {medians[rate] / medians[1]:.1f} times as long" for rate in rates if rate != 1)
                  + f" (1 x: {medians[1]:.2f} ms)")
        for site, site_runs in zip(sites, runs):
            if site_runs:
                summarize(site_runs, rates, site if len(sites) > 1 else "")
        if skip_still:
            return
        for site, url in zip(sites, urls):
            still_screens(phone, url, label=site if len(sites) > 1 else "")


def window(program, seconds=5.0):
    if not os.path.isfile(program):
        print(f"\nwindow: {program} not built; skipped")
        return
    print(f"\nwindow: still screens under Xvfb, 390 x 844, {seconds:.0f} s each: pictures drawn a second,"
          " main thread work (frame statistics) and main thread CPU (/proc) over the wall time")
    frames = int(seconds * 60)
    # (30 frames of commands, then the finger held to the run's end)
    held = "{\"wait\": 8}\n{\"click\": \"%s\"}\n{\"wait\": 19}\n{\"pointer\": \"down\", \"x\": 0.5, \"y\": 0.25}\n" \
           "{\"pointer\": \"move\", \"x\": 0.52, \"y\": 0.25}\n{\"wait\": %d}\n"
    with tempfile.TemporaryDirectory() as scratch:
        cases = [("title screen", None), ("finger held still", held % ("Play", frames - 30))]
        for name, script in cases:
            stats = os.path.join(scratch, "stats.jsonl")
            command = ["xvfb-run", "-a", "-s", "-screen 0 390x844x24", program, "--data-dir",
                       os.path.join(scratch, "data-" + name.split()[0]), "--window=390x844", "--frames", str(frames),
                       "--frame-stats", stats]
            if script:
                path = os.path.join(scratch, "held.script")
                pathlib.Path(path).write_text(script)
                command += ["--script", path]
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            run = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
            samples = program_main_thread(run, program)
            if run.wait():
                raise subprocess.CalledProcessError(run.returncode, command)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            records = [json.loads(line) for line in pathlib.Path(stats).read_text().splitlines()]
            # The last second: start-up and the first pictures are over.
            tail = records[len(records) // 2:]
            drawn = sum(1 for r in tail if r["drawn"]) / (len(tail) / 60)
            work = sum(r["worldMs"] + r["prepareMs"] + r["sceneMs"] + r["uiMs"] for r in tail) / 1000 / (len(tail) / 60)
            cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
            # The same stretch from outside: the program's main thread CPU over the second half of its life.
            (t0, c0), (t1, c1) = samples[len(samples) // 2], samples[-1]
            outside = (c1 - c0) / (t1 - t0) if t1 > t0 else float("nan")
            print(f"  {name:22s} {drawn:6.2f} drawn/s  {work * 100:5.1f} % main thread busy"
                  f"  ({outside * 100:.1f} % main thread CPU from /proc; whole run {cpu:.2f} s CPU for"
                  f" {len(records)} frames, Xvfb included)")


def program_main_thread(run, program):
    """(time, CPU seconds) of `program`'s main thread (/proc), every 0.1 s while `run` (its xvfb-run) lives."""
    samples, pid = [], None
    while run.poll() is None:
        time.sleep(0.1)
        with contextlib.suppress(OSError, ValueError, IndexError):
            if pid is None:
                pid = next((int(e.name) for e in pathlib.Path("/proc").iterdir() if e.name.isdigit() and
                            (e / "cmdline").read_bytes().split(b"\0")[0] == program.encode()), None)
            if pid is None:
                continue
            samples.append((time.monotonic(), cpu_seconds(pid, pid)))
    return samples or [(0, 0)]


def gl_calls(sites, rates):
    """The WebGL calls of the busiest level's drawn frames at each rate, site after site."""
    for site in sites:
        gl_calls_of(site, rates, site if len(sites) > 1 else "")


def gl_calls_of(site, rates, label):
    with served(site) as url, phoned() as phone:
        phone.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": GL_PROBE})
        level = busiest_level()
        print(f"\nweb{': ' + label if label else ''}: WebGL calls a drawn animation frame of level {level}'s ball run (median; time inside the"
              " calls with the counting wrapper's own cost)")
        for rate in rates:
            phone.throttle(1)
            phone.start_level(url, level)
            phone.throttle(rate)
            phone.js("window.__glCalls.frames = []")
            phone.drag(*browser_test.level_solution(level))
            time.sleep(4 * max(1, rate / 2))
            frames = phone.js("return window.__glCalls.frames")
            phone.throttle(1)
            if not frames:
                print(f"  {rate:3g}x: no drawn frame")
                continue
            totals = [sum(f["calls"].values()) for f in frames]
            queries = [sum(n for name, n in f["calls"].items() if name in GL_QUERIES) for f in frames]
            names = sorted({name for f in frames for name in f["calls"]},
                           key=lambda name: -sum(f["calls"].get(name, 0) for f in frames))
            by_name = ", ".join("%s %g (%.2f ms)" % (name, statistics.median(f["calls"].get(name, 0) for f in frames),
                                                    statistics.mean(f["times"].get(name, 0) for f in frames))
                                for name in names)
            print(f"  {rate:3g}x: {len(frames)} frames, {statistics.median(totals):g} calls a frame"
                  f" ({statistics.median(queries):g} state queries), {statistics.median(f['ms'] for f in frames):.2f} /"
                  f" {percentile([f['ms'] for f in frames], 0.95):.2f} ms inside them (median / p95)")
            print(f"       {by_name}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sites", nargs="*", metavar="SITE_DIR",
                        help="built sites (default build/web/site); several are measured interleaved,"
                             " run after run, for comparing builds on a loaded machine")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--rates", default="1,4,6")
    parser.add_argument("--desktop", default=str(ROOT / "build" / "normal" / "app" / "dominoes"))
    parser.add_argument("--skip-still", action="store_true")
    parser.add_argument("--gl-calls", action="store_true", help="count the WebGL calls of drawn frames instead")
    args = parser.parse_args()
    sites = args.sites or [str(ROOT / "build" / "web" / "site")]
    for site in sites:
        if not os.path.isfile(os.path.join(site, "index.html")):
            print(f"frame: no build in {site}: run ./play --web --build-only", file=sys.stderr)
            return 2
    rates = [float(r) for r in args.rates.split(",") if r]
    if args.gl_calls:
        gl_calls(sites, rates)
        return 0
    web(sites, args.rounds, rates, args.skip_still)
    window(args.desktop)
    return 0


if __name__ == "__main__":
    sys.exit(main())
