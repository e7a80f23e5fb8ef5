#!/usr/bin/env python3
"""The SDK guide's game, built and run from the guide itself.

Installs the build into a fresh prefix, takes docs/sdk-guide.md from the
installed documentation, writes its blocks into a project (the `cpp` blocks
in order into main.cpp; a block under an HTML comment `<!-- file: PATH -->`
into PATH; a block under `<!-- coming: CODE -->` is left out and CODE stands
in for it, for an interface not there yet), configures it with
find_package(DominoesSdk) against the prefix, builds it, and runs it against
a loopback configuration server. Checks: every page the guide cites is
installed, the request forms carry the game's own package name, the remote
value and the localized text reach the game, the privacy flags are in the
events file, and the game's own checks pass (its exit status).

  guide_test.py --binary-dir B --work W --generator G --cxx CXX [--launcher L]
"""
import argparse
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import urllib.parse

BLOCK = re.compile(r"(?:<!-- (file|coming): (.*?) -->\n)?```(\w*)\n(.*?)```", re.S)


def fail(message):
    print("guide test: " + message, file=sys.stderr)
    sys.exit(1)


def run(what, command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        fail(f"{what} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done


def extract(guide):
    """(main.cpp text, {path: text}, names of the blocks left out)"""
    code, files, coming = [], {}, []
    for marker, value, lang, body in BLOCK.findall(guide):
        if marker == "file":
            files[value] = body
        elif lang == "cpp":
            if marker == "coming":
                coming.append(value)
                code.append(value + "\n")
            else:
                code.append(body)
    return "\n".join(code), files, coming


class ConfigServer(http.server.BaseHTTPRequestHandler):
    forms = []  # (path, {field: value}) of every request, in order
    replies = {}

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"))
        ConfigServer.forms.append((self.path, {k: v[0] for k, v in form.items()}))
        body = ConfigServer.replies.get(self.path)
        if body is None:
            self.send_response(404)
            self.end_headers()
            return
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--launcher", default="")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    prefix = os.path.join(args.work, "prefix")
    run("install", ["cmake", "--install", args.binary_dir, "--prefix", prefix])

    docs = os.path.join(prefix, "share", "doc", "dominoes-sdk")
    guide_path = os.path.join(docs, "sdk-guide.md")
    if not os.path.isfile(guide_path):
        fail("the guide is not installed at " + guide_path)
    with open(guide_path, encoding="utf-8") as f:
        guide = f.read()
    cited = sorted(set(re.findall(r"`docs/([\w.-]+\.md)`", guide)))
    missing = [page for page in cited if not os.path.isfile(os.path.join(docs, page))]
    if missing:
        fail("pages the guide cites are not installed beside it: " + ", ".join(missing))

    code, files, coming = extract(guide)
    for needed in ("CMakeLists.txt", "assets/streaming/gbcfg.json", "assets/streaming/adcfg.json"):
        if needed not in files:
            fail("the guide has no block for " + needed)
    source = os.path.join(args.work, "marbles")
    for path, text in list(files.items()) + [("main.cpp", code)]:
        target = os.path.join(source, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
    for name in coming:
        print("guide test: left out (coming): " + name)

    build = os.path.join(args.work, "build")
    run("configure the guide's game", ["cmake", "-S", source, "-B", build, "-G", args.generator,
                                       "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_CXX_COMPILER=" + args.cxx,
                                       "-DCMAKE_CXX_COMPILER_LAUNCHER=" + args.launcher,
                                       "-DCMAKE_BUILD_TYPE=RelWithDebInfo"])
    run("build the guide's game", ["cmake", "--build", build])

    # The server's answers: the global document with other lives, the ad document as shipped.
    global_doc = json.loads(files["assets/streaming/gbcfg.json"])
    global_doc["lives"] = 5
    ConfigServer.replies = {
        "/appserver/index.php/GetGBConfig": json.dumps(global_doc),
        "/appserver/index.php/GetADConfig": files["assets/streaming/adcfg.json"],
    }
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ConfigServer)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    data = os.path.join(args.work, "data")
    env = dict(os.environ, DOMINOES_CONFIG_SERVER=f"http://127.0.0.1:{server.server_address[1]}",
               LANG="C.UTF-8", LC_ALL="C.UTF-8", LC_MESSAGES="")
    language_choice = not any("chooseLanguage" in name for name in coming)
    command = [os.path.join(build, "marbles"), "--data", data] + (["--lang", "zh"] if language_choice else [])
    game = subprocess.run(command, capture_output=True, text=True, env=env, timeout=120)
    server.shutdown()
    out = game.stdout
    if game.returncode != 0:
        fail(f"the guide's game failed ({game.returncode}):\n{out}\n{game.stderr[-4000:]}")

    paths = [path for path, _ in ConfigServer.forms]
    if paths != ["/appserver/index.php/GetGBConfig", "/appserver/index.php/GetADConfig"]:
        fail(f"the configuration server saw {paths}")
    for path, form in ConfigServer.forms:
        if form.get("package_name") != "com.example.marbles":
            fail(f"{path} carried package_name {form.get('package_name')!r}, not the game's own")
    welcome = "欢迎回来" if language_choice else "Welcome back"
    if f"marbles: {welcome}, 5 lives" not in out:
        fail(f"no '{welcome}, 5 lives' (the localized text and the remote value) in:\n{out}")
    if "configuration refreshed, changed yes" not in out:
        fail("the refresh's callback did not hear the change:\n" + out)
    if "marbles: heard error reward_video: " not in out:
        fail("the show asked for before the ad was loaded did not reach onAdError:\n" + out)
    if not any("applyPrivacy" in name for name in coming):
        with open(os.path.join(data, "events.jsonl"), encoding="utf-8") as f:
            texts = [e.get("text", "") for e in map(json.loads, filter(str.strip, f)) if e.get("kind") == "log"]
        for wanted in ("setPrivacy consent granted childDirected False underAgeOfConsent False doNotSell True",
                       "privacy handed to the networks: non-personalised ads, device id sent"):
            if not any(wanted in text for text in texts):
                fail(f"no events line says '{wanted}'")
    shutil.rmtree(args.work, ignore_errors=True)
    print("guide test: the guide's game built and ran: " + " | ".join(out.strip().splitlines()))


if __name__ == "__main__":
    main()
